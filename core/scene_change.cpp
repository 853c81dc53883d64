/*
 * Runs a scene change as a state machine stepped by on_frame. The free functions hand a request to
 * the live SceneCurtain, or ask the world for the load directly when there is none. After go,
 * covering fades the overlay in, covered copies its look to the curtain and requests the load,
 * changing waits for that load, and uncovering fades the curtain out.
 */
#include "core/scene_change.h"

#include <algorithm>

#include "core/game_controller.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {
namespace {

// The first image of a tree that covers what lies under it: the overlay's backdrop.
const eng::Image* backdrop_of(const eng::Object& o) {
  // Depth first, with the object's own image before its children. An image at alpha 0.55 is passed
  // over and the search goes on below it.
  if (const eng::Image* img = o.get<eng::Image>(); img && img->color.a >= 0.9f) return img;
  for (size_t i = 0; i < o.child_count(); ++i)
    if (const eng::Object* c = o.child(i))
      if (const eng::Image* img = backdrop_of(*c)) return img;
  return nullptr;
}

const eng::Text* text_of(const eng::Object& o) {
  if (const eng::Text* t = o.get<eng::Text>(); t && !t->text.empty()) return t;
  for (size_t i = 0; i < o.child_count(); ++i)
    if (const eng::Object* c = o.child(i))
      if (const eng::Text* t = text_of(*c)) return t;
  return nullptr;
}

SceneCurtain* live_curtain() {
  SceneCurtain* c = game_component<SceneCurtain>();
  return c && c->is_live() ? c : nullptr;
}

}  // namespace

void change_scene(std::string_view scene, eng::Object* overlay) {
  if (SceneCurtain* c = live_curtain()) {
    c->go(std::string(scene), -1, overlay);
    return;
  }
  if (overlay) overlay->set_active(true);
  eng::world().load_scene(scene);
}

void change_scene_index(int build_index, eng::Object* overlay) {
  if (SceneCurtain* c = live_curtain()) {
    c->go(std::string(), build_index, overlay);
    return;
  }
  if (overlay) overlay->set_active(true);
  eng::world().load_scene(build_index);
}

bool scene_change_running() {
  SceneCurtain* c = live_curtain();
  return c && c->running();
}

void SceneCurtain::on_wake() {
  show_curtain(0.0f);
}

void SceneCurtain::go(std::string scene, int build_index, eng::Object* overlay) {
  // Uncovering is not refused: a new change may start while the last one's curtain is still fading
  // out.
  if (phase_ == Phase::covering || phase_ == Phase::covered || phase_ == Phase::changing)
    return;  // a double tap
  scene_ = std::move(scene);
  index_ = build_index;
  overlay_ = eng::ObjRef(overlay);
  if (overlay) {
    overlay->set_active(true);
    if (!overlay->get<eng::CanvasGroup>()) overlay->add<eng::CanvasGroup>();
  }
  // Clears a curtain left by an uncovering cut short, so that the new fade starts from nothing.
  show_curtain(0.0f);
  phase_ = Phase::covering;
  t_ = 0.0f;
  set_cover(0.0f);
}

void SceneCurtain::set_cover(float alpha) {
  // The reference is resolved on each step, so if the overlay disappears during the fade the
  // curtain takes over.
  if (eng::Object* o = overlay_.get()) {
    if (eng::CanvasGroup* g = o->get<eng::CanvasGroup>()) g->alpha = alpha;
  } else {
    show_curtain(alpha);  // no overlay of the scene's own: the curtain covers
  }
}

void SceneCurtain::show_curtain(float alpha) {
  eng::Object* c = curtain.get();
  if (!c) return;
  // At zero the curtain object is switched off rather than left active and transparent.
  if (alpha <= 0.0f) {
    if (c->active_self()) c->set_active(false);
    return;
  }
  if (!c->active_self()) c->set_active(true);
  if (eng::CanvasGroup* g = c->get<eng::CanvasGroup>()) g->alpha = alpha;
}

void SceneCurtain::on_frame() {
  if (phase_ == Phase::idle) return;
  const float dt = world().time().unscaled_delta();
  t_ += dt;
  switch (phase_) {
    case Phase::covering:
      // With kFadeIn at 0.25, t_ = 0.125 gives alpha 0.5; the cap keeps a long frame from passing
      // 1.
      set_cover(std::min(1.0f, t_ / kFadeIn));
      // Once covered, the old scene is drawn so for one frame before it goes.
      if (t_ >= kFadeIn) phase_ = Phase::covered;
      return;
    case Phase::covered: {
      // The curtain takes the overlay's look, so the new scene opens under the same cover.
      if (eng::Object* o = overlay_.get()) {
        if (const eng::Image* from = backdrop_of(*o))
          if (eng::Object* b = curtain_back.get())
            if (eng::Image* img = b->get<eng::Image>())
              img->color = glm::vec4(glm::vec3(from->color), 1);
        if (const eng::Text* from = text_of(*o))
          if (eng::Object* t = curtain_text.get())
            if (eng::Text* txt = t->get<eng::Text>()) txt->text = from->text;
      }
      // The curtain must be opaque before the load is requested, because the overlay may go with
      // the old scene.
      show_curtain(1.0f);
      if (index_ >= 0)
        world().load_scene(index_);
      else
        world().load_scene(scene_);
      phase_ = Phase::changing;
      return;
    }
    case Phase::changing:
      if (world().scene_change_pending()) return;
      phase_ = Phase::uncovering;
      // t_ also grew during the wait; without the reset the fade-out would begin partway or be
      // over at once.
      t_ = 0.0f;
      show_curtain(1.0f);
      return;
    case Phase::uncovering:
      // With kFadeOut at 0.35, t_ = 0.07 leaves alpha 0.8. At 0.35 it reaches 0, which also
      // deactivates the curtain.
      show_curtain(1.0f - std::min(1.0f, t_ / kFadeOut));
      if (t_ >= kFadeOut) phase_ = Phase::idle;
      return;
    case Phase::idle:
      return;
  }
}

void SceneCurtain::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  if (!curtain) problems.push_back({"curtain", "the cover of a scene change is missing"});
}

void SceneCurtain::describe(eng::TypeBuilder<SceneCurtain>& t) {
  t.field("curtain", &SceneCurtain::curtain)
      .field("curtain_back", &SceneCurtain::curtain_back)
      .field("curtain_text", &SceneCurtain::curtain_text);
}
ENG_COMPONENT(SceneCurtain);

}  // namespace hv
