#pragma once
// The language table: every on-screen text of the game in Russian, in English, and in
// the language in force. Screens read only the curr_ column.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/text_keys.h"
#include "engine/scene/fwd.h"

namespace hv {

class Localisation : public eng::Component {
 public:
  // The language in force, a copy of the stored "lang": "rus" or "eng".
  static std::string lang;

#define HV_RUS_FIELD(k) std::string rus_##k;
#define HV_ENG_FIELD(k) std::string eng_##k;
#define HV_CURR_FIELD(k) std::string curr_##k;
  HV_TEXT_KEYS(HV_RUS_FIELD)
  HV_TEXT_KEYS(HV_ENG_FIELD)
  HV_TEXT_KEYS(HV_CURR_FIELD)
#undef HV_RUS_FIELD
#undef HV_ENG_FIELD
#undef HV_CURR_FIELD
  // The names of rows added to the content tables after these keys (a 16th truck's
  // car_16 ...): the fields rus_/eng_/curr_ + key, by key.
  std::map<std::string, std::string, std::less<>> rus_more, eng_more, curr_more;

  // Makes the stored language the one in force: copies its column into curr_.
  void ChangeLang();
  // Counts the changes of the texts in force (any instance's); labels redraw when it moves.
  static uint64_t texts_changes();

  // One text key with its three columns.
  struct Key {
    const char* name;
    std::string Localisation::*rus;
    std::string Localisation::*eng;
    std::string Localisation::*curr;
  };
  static std::span<const Key> keys();
  // The text in force for a key; nullptr for a key the table does not have.
  const std::string* curr_text(std::string_view key) const;

  void on_wake() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<Localisation>& t);
};

}  // namespace hv
