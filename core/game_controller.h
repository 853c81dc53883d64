#pragma once
// The wallet and the active truck, shared by every scene, and the persistent object
// "GameController" that carries the game's shared components.
#include <cstdint>
#include <string>

#include "engine/scene/fwd.h"

namespace hv {

class GameController : public eng::Component {
 public:
  // Class-wide: one copy for the process, kept across scene loads.
  static float money;
  static float ruby;
  static std::string active_car_name;
  static int32_t active_car_id;

  // Reads the four values, each only when its key exists with its type (else its default).
  void Load();
  // Writes them in a fixed order: active_car_name, active_car_id, money, ruby.
  void Save();

  void on_wake() override;
  void on_start() override;
  void on_frame() override;
  void on_app_pause(bool paused) override;
  void on_app_quit() override;
  static void describe(eng::TypeBuilder<GameController>& t);

  // Writes "LastSession" and the wallet now: a periodic save (the houses' earnings) does,
  // so that a run that ends unannounced pays time away from there.
  void stamp_session() { stamp_and_save(); }
  // How often play writes "LastSession" (with the wallet) when nothing else does.
  static constexpr float kStampEverySeconds = 10.0f;

 private:
  void stamp_and_save();
  // A delivery paid for whose road never started (the game ended first) is paid back.
  void refund_unstarted_delivery();
  float played_since_stamp_ = 0;
};

// The name of the persistent object and of its template.
inline constexpr const char* kGameObjectName = "GameController";

// The persistent object, or nullptr when none exists (yet).
eng::Object* game_object();
// A component of the persistent object, or nullptr.
template <class T>
T* game_component() {
  eng::Object* o = game_object();
  return o ? o->get<T>() : nullptr;
}

// Finds "GameController" or makes it from a template at a place, named "GameController"
// before it wakes; nullptr only when the template cannot be built.
eng::Object* ensure_game_object(const eng::TemplateRef& tmpl, const glm::vec3& pos = {},
                                const glm::quat& rot = glm::quat(1, 0, 0, 0));
// The same from the "GameController" template; its GameController component.
GameController* ensure_game_controller();

}  // namespace hv
