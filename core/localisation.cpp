#include "core/localisation.h"

#include "core/content.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {

std::string Localisation::lang;

namespace {
uint64_t g_texts_changes = 1;

#define HV_KEY_ROW(k) \
  Localisation::Key{#k, &Localisation::rus_##k, &Localisation::eng_##k, &Localisation::curr_##k},
const Localisation::Key kKeys[] = {HV_TEXT_KEYS(HV_KEY_ROW)};
#undef HV_KEY_ROW
}  // namespace

std::span<const Localisation::Key> Localisation::keys() {
  return kKeys;
}

namespace {
bool is_fixed_key(std::string_view key) {
  for (const Localisation::Key& k : kKeys)
    if (key == k.name) return true;
  return false;
}
// A further key of the table: named by a content row, with no field of its own.
bool is_more_key(std::string_view key) {
  return !is_fixed_key(key) && is_content_text_key(key);
}
}  // namespace

const std::string* Localisation::curr_text(std::string_view key) const {
  for (const Key& k : kKeys)
    if (key == k.name) return &(this->*k.curr);
  auto it = curr_more.find(key);
  return it == curr_more.end() ? nullptr : &it->second;
}

void Localisation::on_wake() {
  eng::PrefStore& p = eng::prefs();
  // Only a Russian system gets Russian; Ukrainian, Belarusian and the rest get English. A
  // stored value that is neither language (or not text at all) counts as none: with it
  // every text would stay blank.
  const std::string stored = p.has("lang", eng::PrefType::String) ? p.get_string("lang") : "";
  if (stored != "rus" && stored != "eng")
    p.set_string("lang", eng::device_language() == "ru" ? "rus" : "eng");
  lang = p.get_string("lang");
  ChangeLang();
}

uint64_t Localisation::texts_changes() {
  return g_texts_changes;
}

void Localisation::ChangeLang() {
  ++g_texts_changes;
  lang = eng::prefs().get_string("lang");
  // Any other stored value leaves the texts in force as they are.
  if (lang == "rus") {
    eng::log("Language Change Русский");
    for (const Key& k : kKeys) this->*k.curr = this->*k.rus;
    for (const auto& [key, text] : rus_more) curr_more[key] = text;
  } else if (lang == "eng") {
    eng::log("Language Change Английский");
    for (const Key& k : kKeys) this->*k.curr = this->*k.eng;
    for (const auto& [key, text] : eng_more) curr_more[key] = text;
  }
}

void Localisation::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  for (const Key& k : kKeys) {
    if ((this->*k.rus).empty()) problems.emplace_back(std::string("rus_") + k.name, "empty text");
    if ((this->*k.eng).empty()) problems.emplace_back(std::string("eng_") + k.name, "empty text");
  }
  // Every row of the content tables has its name in both languages.
  auto check_more = [&](std::string_view key) {
    if (!is_more_key(key)) return;
    for (const auto* col : {&rus_more, &eng_more}) {
      auto it = col->find(key);
      if (it == col->end() || it->second.empty())
        problems.emplace_back((col == &rus_more ? "rus_" : "eng_") + std::string(key),
                              "no text for this row of the content tables");
    }
  };
  for (const auto& r : content().materials) check_more(r.text_key);
  for (const auto& t : content().trucks) check_more(t.text_key);
  for (const auto& h : content().house_kinds) check_more(h.text_key);
}

void Localisation::describe(eng::TypeBuilder<Localisation>& t) {
  t.shared("lang", &Localisation::lang);
  // Field names are spelled out by the macro, so the registry matches the members.
#define HV_REG_RUS(k) t.field("rus_" #k, &Localisation::rus_##k);
#define HV_REG_ENG(k) t.field("eng_" #k, &Localisation::eng_##k);
#define HV_REG_CURR(k) t.field("curr_" #k, &Localisation::curr_##k);
  HV_TEXT_KEYS(HV_REG_RUS)
  HV_TEXT_KEYS(HV_REG_ENG)
  HV_TEXT_KEYS(HV_REG_CURR)
#undef HV_REG_RUS
#undef HV_REG_ENG
#undef HV_REG_CURR
  t.keyed_fields("rus_", &Localisation::rus_more, is_more_key)
      .keyed_fields("eng_", &Localisation::eng_more, is_more_key)
      .keyed_fields("curr_", &Localisation::curr_more, is_more_key);
  t.op("ChangeLang", &Localisation::ChangeLang);
}
ENG_COMPONENT(Localisation);

}  // namespace hv
