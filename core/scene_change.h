#pragma once
// Every scene change of the game: the old scene's loading overlay shows and fades in, the
// scene changes once it covers the screen, and the persistent object's curtain (a copy of
// that cover) fades out over the new scene. Fades run on real time, so a game held at a
// time scale of 0 still changes scenes.
#include <string>
#include <string_view>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

// Changes to the scene of that name (or build index), covering the change with `overlay`
// (the scene's loading overlay; may be null). A change already under way wins over a second.
// Without a curtain (a scene that made no persistent object) the change is as plain as
// showing the overlay and loading at the end of the frame.
void change_scene(std::string_view scene, eng::Object* overlay);
void change_scene_index(int build_index, eng::Object* overlay);
// A change is covering the screen or uncovering the new scene.
bool scene_change_running();

// On the persistent object, with a full-screen child canvas as the curtain.
class SceneCurtain : public eng::Component {
 public:
  static constexpr float kFadeIn = 0.25f;
  static constexpr float kFadeOut = 0.35f;

  eng::ObjRef curtain;  // the cover over the new scene: a canvas, its backdrop and its text
  eng::ObjRef curtain_back;
  eng::ObjRef curtain_text;

  void go(std::string scene, int build_index, eng::Object* overlay);
  bool running() const { return phase_ != Phase::idle; }
  void on_wake() override;
  void on_frame() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<SceneCurtain>& t);

 private:
  enum class Phase { idle, covering, covered, changing, uncovering };
  void set_cover(float alpha);
  void show_curtain(float alpha);

  Phase phase_ = Phase::idle;
  std::string scene_;
  int index_ = -1;
  eng::ObjRef overlay_;
  std::string old_scene_;
  float t_ = 0.0f;
};

}  // namespace hv
