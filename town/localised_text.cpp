#include "town/localised_text.h"

#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"

namespace hv {

void LocalisedText::on_enable() {
  // A label that appears mid-frame starts only in the next one: it shows its text at once.
  shown_ = 0;
  refresh();
}

void LocalisedText::on_frame() {
  // Looked up again only when the language changed since (or the label came back).
  if (shown_ != Localisation::texts_changes()) refresh();
}

void LocalisedText::refresh() {
  const Localisation* loc = game_component<Localisation>();
  eng::Text* t = object().get<eng::Text>();
  if (!loc || !t) return;
  if (const std::string* s = loc->curr_text(key); s && t->text != *s) t->set(*s);
  shown_ = Localisation::texts_changes();
}

void LocalisedText::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  bool known = false;
  for (const auto& k : Localisation::keys()) known = known || key == k.name;
  if (!known) problems.push_back({"key", "\"" + key + "\" is not a key of the language table"});
}

void LocalisedText::describe(eng::TypeBuilder<LocalisedText>& t) {
  t.field("key", &LocalisedText::key);
}
ENG_COMPONENT(LocalisedText);

}  // namespace hv
