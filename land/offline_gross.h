#pragma once
// The window that pays out what the finished houses earned while the game was closed:
// at most three hours of the time away, at twice the houses' rates, taken once or
// doubled by the x2 button.
#include <cstdint>
#include <string>
#include <vector>

#include "core/time_stamp.h"
#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class Localisation;

class OfflineGross : public eng::Component {
 public:
  static constexpr int32_t kMaxPaidSeconds = kMostSecondsAway;

  eng::ObjRef popUp;
  eng::Ref<eng::Image> pop_up_fade;
  eng::ObjRef pop_up_image;
  eng::Ref<eng::Text> t_timer;
  eng::Ref<eng::Text> t_gross;
  eng::Ref<eng::Text> t_head_1, t_head_2, t_desc, t_x2;
  eng::Ref<eng::Text> t_away;  // the timer in words: "Away 1 h 30 min · up to 3 h"
  // What a window with nothing to pay (no time away known) leaves out: the sum, the timer
  // and the x2 button; the OK then stands in the middle.
  eng::ObjRef gross_row, timer_row, but_ok, but_x2;
  float cost = 0;
  std::vector<eng::ObjRef> houses;
  int32_t sec = 0, min = 0, hour = 0;

  void CheckOffline();
  void But_Ok();
  void But_X2();
  // The seconds of the time away that the offer pays (after CheckOffline).
  int32_t paid_seconds() const { return paid_seconds_; }

  void on_enable() override;
  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<OfflineGross>& t);

 private:
  void pay(float amount);
  std::string away_words(const Localisation& loc) const;
  void show_texts();
  void close_up();
  bool nothing_to_pay() const { return paid_seconds_ <= 0; }
  int32_t paid_seconds_ = 0;
  int32_t away_[3] = {-1, 0, 0};  // hours, minutes, seconds really away; -1: no stamp
  bool checked_ = false;
  bool taken_ = false;
  uint64_t texts_shown_ = 0;  // Localisation::texts_changes() of the texts put up
};

}  // namespace hv
