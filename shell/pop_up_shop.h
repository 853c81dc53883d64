#pragma once
// The shop window of the town and the garage: three pages behind tab buttons, the
// wallet, and money and rubies for a watched video. Other screens open it on the money
// page when the player cannot afford something (OpenShop, then But_Money).
#include <string>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class PopUpShop : public eng::Component {
 public:
  // World x of the tab buttons (pixels of a screen-space canvas at the reference size).
  static constexpr float kTabChosenX = 120.0f;
  static constexpr float kTabOtherX = 60.0f;

  eng::ObjRef gl_canvas;
  eng::ObjRef special, money, cars;
  eng::Ref<eng::Image> special_but, money_but, cars_but;
  float but_tween_speed = 0.25f;
  eng::Ref<eng::Text> t_money, t_ruby;
  eng::Ref<eng::Text> t_special, t_money_name, t_cars;

  void OpenShop();
  void ClosedShop();
  void But_Special();
  void But_Money();
  void But_Cars();
  void But_Money_Ads();
  void But_Ruby_Ads();
  // The trucks page's way to the garage (closes the window when already there).
  void But_Garage();

  bool is_open() const;

  void on_start() override;
  void on_frame() override;
  static void describe(eng::TypeBuilder<PopUpShop>& t);

 private:
  enum class Page { Special, Money, Cars };
  void show_page(Page p);
  void slide_tabs(Page p, float seconds);
  void refresh();
};

}  // namespace hv
