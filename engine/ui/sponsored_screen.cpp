/*
 * Shows the overlay of a rewarded video by following the state of the video service. Each input
 * phase pumps the service first, then builds the object tree if a video shows and there is none
 * yet, matches the root's active flag to showing() and rewrites the countdown. The close button
 * only tells the service; the overlay hides when input_phase next finds showing() false.
 */
#include "engine/ui/sponsored_screen.h"

#include <cmath>

#include "engine/platform/rewarded_video.h"
#include "engine/ui/widgets.h"

namespace eng {

static Object* rect(World& w, const char* name, Object* parent, glm::vec2 amin, glm::vec2 amax,
                    glm::vec2 size, glm::vec3 pos = {}) {
  Object* o = w.create(name, parent);
  RectTransform* r = o->add<RectTransform>();
  r->anchor_min = amin;
  r->anchor_max = amax;
  r->size = size;
  o->set_local_position(pos);
  return o;
}

void SponsoredScreen::build(World& w) {
  Object* root = w.create("sponsored_video");
  root->keep_across_scenes();
  Canvas* c = root->add<Canvas>();
  c->sort_order = 10000;  // above every window of the game
  // Anchors 0..1 with zero size fill the parent. An Image takes the pointer by default, so the
  // shade also stops presses meant for what lies below.
  Object* shade = rect(w, "shade", root, {0, 0}, {1, 1}, {0, 0});
  shade->add<Image>()->color = {0.05f, 0.06f, 0.1f, 0.94f};
  Object* play = rect(w, "play", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {180, 180}, {0, 60, 0});
  play->add<Image>()->sprite = SpriteRef{"play"};
  Object* count = rect(w, "countdown", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 90}, {0, -100, 0});
  Text* t = count->add<Text>();
  t->font_size = 64;
  t->bold = true;
  // The centre sits 70 units in from the corner, so the 90-unit button keeps a 25-unit margin.
  Object* close = rect(w, "close", root, {1, 1}, {1, 1}, {90, 90}, {-70, -70, 0});
  close->add<Image>()->sprite = SpriteRef{"close"};
  close->add<Button>()->add_listener([] { RewardedVideoService::instance().player_closed(); });
  root->set_active(false);
  root_ = root;
  countdown_ = count;
}

void SponsoredScreen::input_phase(World& w) {
  RewardedVideoService& v = RewardedVideoService::instance();
  v.pump(w.time().unscaled_delta());
  if (v.showing() && !root_) build(w);
  if (Object* r = root_.get()) {
    if (r->active_self() != v.showing()) r->set_active(v.showing());
    // Rounding up keeps 1 on screen until time runs out: 4.2 reads 5, 0.3 reads 1.
    if (v.showing())
      if (Object* c = countdown_.get())
        c->get<Text>()->text = std::to_string(static_cast<int>(std::ceil(v.remaining())));
  }
}

}  // namespace eng
