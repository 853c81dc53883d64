#include "core/localisation.h"

#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/store/pref_store.h"

namespace hv {

std::string Localisation::lang;

namespace {
#define HV_KEY_ROW(k) \
  Localisation::Key{#k, &Localisation::rus_##k, &Localisation::eng_##k, &Localisation::curr_##k},
const Localisation::Key kKeys[] = {HV_TEXT_KEYS(HV_KEY_ROW)};
#undef HV_KEY_ROW
}  // namespace

std::span<const Localisation::Key> Localisation::keys() {
  return kKeys;
}

const std::string* Localisation::curr_text(std::string_view key) const {
  for (const Key& k : kKeys)
    if (key == k.name) return &(this->*k.curr);
  return nullptr;
}

void Localisation::on_wake() {
  eng::PrefStore& p = eng::prefs();
  // Only a Russian system gets Russian; Ukrainian, Belarusian and the rest get English.
  if (!p.has("lang")) p.set_string("lang", eng::device_language() == "ru" ? "rus" : "eng");
  lang = p.get_string("lang");
  ChangeLang();
}

void Localisation::ChangeLang() {
  lang = eng::prefs().get_string("lang");
  // Any other stored value leaves the texts in force as they are.
  if (lang == "rus") {
    eng::log("Language Change Русский");
    for (const Key& k : kKeys) this->*k.curr = this->*k.rus;
  } else if (lang == "eng") {
    eng::log("Language Change Английский");
    for (const Key& k : kKeys) this->*k.curr = this->*k.eng;
  }
}

void Localisation::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  for (const Key& k : kKeys) {
    if ((this->*k.rus).empty()) problems.emplace_back(std::string("rus_") + k.name, "empty text");
    if ((this->*k.eng).empty()) problems.emplace_back(std::string("eng_") + k.name, "empty text");
  }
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
  t.op("ChangeLang", &Localisation::ChangeLang);
}
ENG_COMPONENT(Localisation);

}  // namespace hv
