#pragma once
// The top bar of every scene: it brings the persistent game object into being,
// shows the wallet and the active truck, and changes scenes.
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

class EndToEnd : public eng::Component {
 public:
  eng::Ref<eng::Text> t_money;
  eng::Ref<eng::Text> t_ruby;
  eng::ObjRef pop_up_loading;
  std::string scene_back_name = "Map";
  eng::ObjRef pop_up_res_shop;
  eng::TemplateRef game_controller{"GameController"};
  std::vector<eng::ObjRef> spr_cars;

  void on_wake() override;
  void on_start() override;
  void on_frame() override;

  void Update_Count();
  void ChangeCarImg();
  void But_Change_Car();
  void But_Location();
  void But_Map();
  void Transition(std::string scene_name);
  void But_Open_Resource_Shop();
  void But_Restart_Level();

  static void describe(eng::TypeBuilder<EndToEnd>& t);

 private:
  eng::Sequence transition(std::string scene_name);
};

}  // namespace hv
