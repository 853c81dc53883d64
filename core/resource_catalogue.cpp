/*
 * Answers lookups straight from the materials table in content(), without keeping a copy. Returned
 * pointers and spans refer into that table, so they hold only while its rows stay in place.
 * Searches walk the rows in order, so the first match wins.
 */
#include "core/resource_catalogue.h"

#include "core/content.h"
#include "core/localisation.h"

namespace hv {

std::span<const ResourceInfo> resource_catalogue() {
  return content().materials;
}

int resource_count() {
  return static_cast<int>(content().materials.size());
}

const ResourceInfo* resource_at(int index) {
  auto cat = resource_catalogue();
  return index >= 0 && index < static_cast<int>(cat.size()) ? &cat[static_cast<size_t>(index)]
                                                            : nullptr;
}

const ResourceInfo* resource_by_name_key(std::string_view name_key) {
  for (const ResourceInfo& r : resource_catalogue())
    if (r.name_key == name_key) return &r;
  return nullptr;
}

const std::string* resource_display_text(const Localisation& loc, std::string_view name_key) {
  const ResourceInfo* r = resource_by_name_key(name_key);
  return r ? loc.curr_text(r->text_key) : nullptr;
}

// Returns the row's own index field, not the position at which the search found it.
int resource_index_of(std::string_view code) {
  const ResourceInfo* r = resource_by_code(code);
  return r ? r->index : -1;
}

const ResourceInfo* resource_by_code(std::string_view code) {
  for (const ResourceInfo& r : resource_catalogue())
    if (r.code == code) return &r;
  return nullptr;
}

}  // namespace hv
