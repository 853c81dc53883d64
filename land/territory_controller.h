#pragma once
// One territory of the town ("Территория " + number): closed land with a decoration,
// bought for coins, cleared on a timer that keeps counting while the game is closed,
// or opened at once for rubies; once open it shows its house plots.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/time/sequence.h"
#include "engine/ui/widgets.h"

namespace hv {

class TerritoryController : public eng::Component {
 public:
  int32_t territory_id = 0;
  std::vector<eng::ObjRef> houses;
  bool buyed = false;
  bool timer_active = false;
  float price = 0;
  float time = 0;  // clearing time in minutes
  eng::ObjRef decor;
  eng::ObjRef but_buy;
  eng::ObjRef but_skip;
  eng::Ref<eng::Text> t_price;
  eng::Ref<eng::Text> t_time;
  int32_t ruby_price = 0;
  eng::Ref<eng::Text> t_ruby_price;
  float time_now = 0;    // seconds of clearing done
  float time_start = 0;  // seconds of the whole clearing
  eng::ObjRef territory_pop_up;
  bool popUp_open = false;
  int32_t h = 0, m = 0, s = 0;
  eng::Ref<eng::Button> but_ok;
  eng::Ref<eng::Button> but_reward;
  eng::ObjRef ui_buy_plant_from_anim;
  eng::Ref<eng::Image> ui_fade_buy_plant_popup;

  void But_Buy();
  void But_PopUp_Open();
  void But_Ok();
  void But_Reward();

  // Store keys of this territory: "h" + id, "territory_" + id + "buyed", ...
  std::string key(std::string_view before, std::string_view after = {}) const;

  void on_start() override;
  void on_frame() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<TerritoryController>& t);

 private:
  void Save();
  void Load();
  void TimerStart();
  eng::Sequence TimerMinus(uint32_t run);
  void Buying();
  void show_houses(bool on);
  // Only the newest tick sequence counts; an older one ends at its next step.
  uint32_t tick_run_ = 0;
};

}  // namespace hv
