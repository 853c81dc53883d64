/*
 * Checks the small interface behaviours: sliding pop-ups, scaling buttons, the safe area, click
 * sounds and windows hidden at load. Each test builds a few objects in the fixture's world, calls
 * a behaviour or delivers an event, then runs the world for a set time and compares the result.
 * Values are often read once before time passes and again afterwards, which separates what a call
 * sets at once from what the animation does. Screen size, safe area and play counts lie outside
 * the world, so the tests that use them set or reset them.
 */
#include <cmath>

#include "core/button_anim_controller.h"
#include "core/button_visible_anim.h"
#include "core/pop_up_load.h"
#include "core/pop_up_tween.h"
#include "core/safe_area.h"
#include "core/sound_controller.h"
#include "core_fixture.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/ui/widgets.h"

namespace {

// Builds a window whose panel and fade overlay are children of one container. The PopUpTween sits
// on an object outside that container, so hiding the container does not switch off the behaviour
// that moves it. The pointers are borrowed from the world.
class PopUpTest : public CoreTest {
 protected:
  PopUpTest() {
    container = world.create("window");
    panel = world.create("panel", container);
    eng::Object* f = world.create("fade", container);
    fade = f->add<eng::Image>();
    // An alpha that is neither 0 nor 0.55, the two ends of the fade, so a missing reset at opening
    // shows up.
    fade->set_alpha(0.3f);
    popup = world.create("popups")->add<hv::PopUpTween>();
  }
  float y() const { return panel->local_position().y; }

  eng::Object* container;
  eng::Object* panel;
  eng::Image* fade;
  hv::PopUpTween* popup;
};

}  // namespace

TEST_F(PopUpTest, OpenSlidesThePanelUpAndFadesTheOverlayIn) {
  panel->set_local_position({0, 0, 0});  // left shown by an earlier opening
  // Opening must put the panel at its start position and clear the overlay at once, before any
  // frame runs.
  popup->PopUp_Open(panel, fade);
  EXPECT_EQ(panel->local_position(), glm::vec3(0, -1250, 0));
  EXPECT_EQ(fade->alpha(), 0.0f);

  run_seconds(0.2f);
  // Half way: in-out exponential is at one half, out-quadratic at three quarters.
  EXPECT_NEAR(y(), -625.0f, 1.0f);
  // Out-quadratic at half time is 1 - 0.5 * 0.5 = 0.75, so the alpha is about 0.4125. The
  // tolerance allows for frames that do not land exactly on the half.
  EXPECT_NEAR(fade->alpha(), 0.55f * 0.75f, 0.005f);

  run_seconds(0.2f);
  EXPECT_EQ(panel->local_position(), glm::vec3(0, 0, 0));
  EXPECT_FLOAT_EQ(fade->alpha(), 0.55f);
  EXPECT_TRUE(container->active_self());
}

TEST_F(PopUpTest, CloseSlidesDownFadesOutAndHidesTheContainerOnlyAtTheEnd) {
  popup->PopUp_Open(panel, fade);
  run_seconds(0.4f);
  popup->PopUp_Closed(panel, fade, container);
  // The call only starts the motion; position and alpha are still those of the open window.
  EXPECT_EQ(y(), 0.0f);
  EXPECT_FLOAT_EQ(fade->alpha(), 0.55f);

  run_seconds(0.2f);
  EXPECT_NEAR(y(), -625.0f, 1.0f);
  // Three quarters of the fade is done, so a quarter of 0.55 is left, about 0.1375.
  EXPECT_NEAR(fade->alpha(), 0.55f * 0.25f, 0.005f);
  EXPECT_TRUE(container->active_self());

  // The remaining 0.2 s is 12 frames of 1/60 s. Eleven must leave the container shown, and the
  // twelfth ends the motion and hides it.
  for (int i = 0; i < 11; ++i) world.run_frame(1.0f / 60.0f);
  EXPECT_TRUE(container->active_self()) << "hidden before the fade ended";
  world.run_frame(1.0f / 60.0f);
  EXPECT_FALSE(container->active_self());
  // Panel and overlay stay where the motion left them.
  EXPECT_TRUE(panel->active_self());
  EXPECT_EQ(panel->local_position(), glm::vec3(0, -1250, 0));
  EXPECT_EQ(fade->alpha(), 0.0f);
}

TEST_F(PopUpTest, ClosingWithThePanelAsContainerHidesThePanel) {
  // The third argument alone decides what is hidden at the end, so the panel's parent stays shown.
  popup->PopUp_Closed(panel, fade, panel);
  run_seconds(0.4f);
  EXPECT_FALSE(panel->active_self());
  EXPECT_TRUE(container->active_self());
}

TEST_F(PopUpTest, TimeScaleZeroHoldsTheMotion) {
  popup->PopUp_Open(panel, fade);
  run_seconds(0.1f);
  float held = y();
  world.time().set_scale(0);
  // A full second is longer than the whole 0.4 s motion, so a tween that ignored the time scale
  // would have finished.
  run_seconds(1.0f);
  EXPECT_EQ(y(), held);
  world.time().set_scale(1);
}

TEST_F(PopUpTest, ContainerDestroyedBeforeTheEndIsNoProblem) {
  eng::Object* other = world.create("other");
  popup->PopUp_Closed(panel, fade, other);
  // Destroyed while the motion is under way: the fade must still reach its end with nothing left
  // to hide.
  world.destroy(other);
  run_seconds(0.5f);
  EXPECT_EQ(fade->alpha(), 0.0f);
}

TEST_F(CoreTest, ButtonPressShrinksAndReleaseRestores) {
  eng::Object* b = world.create("button");
  b->add<hv::ButtonAnimController>();
  world.deliver_pointer(b->id(), true, {});
  run_seconds(0.25f);
  // Only x and y shrink; z stays 1.
  EXPECT_EQ(b->local_scale(), glm::vec3(0.9f, 0.9f, 1.0f));
  world.deliver_pointer(b->id(), false, {});
  run_seconds(0.25f);
  EXPECT_EQ(b->local_scale(), glm::vec3(1, 1, 1));
  // Without visible_anim the visibility events do nothing.
  world.deliver_visibility(b->id(), false);
  run_seconds(0.5f);
  EXPECT_EQ(b->local_scale(), glm::vec3(1, 1, 1));
}

TEST_F(CoreTest, ButtonWithVisibleAnimGrowsInAndShrinksOut) {
  eng::Object* b = world.create("button");
  b->add<hv::ButtonAnimController>()->visible_anim = true;
  world.deliver_visibility(b->id(), true);
  EXPECT_EQ(b->local_scale(), glm::vec3(0, 0, 0));
  run_seconds(0.5f);
  EXPECT_EQ(b->local_scale(), glm::vec3(1, 1, 1));
  world.deliver_visibility(b->id(), false);
  // Hiding starts from full size, so the event itself must not make the scale jump.
  EXPECT_EQ(b->local_scale(), glm::vec3(1, 1, 1));
  run_seconds(0.5f);
  EXPECT_EQ(b->local_scale(), glm::vec3(0, 0, 0));
}

TEST_F(CoreTest, VisibleAnimGrowsToHalfAndLogs) {
  eng::Object* b = world.create("badge");
  b->add<hv::ButtonVisibleAnim>();
  world.deliver_visibility(b->id(), true);
  EXPECT_EQ(b->local_scale(), glm::vec3(0, 0, 0));
  // "Visible" is also part of "InVisible", so this must be checked before the hide event is
  // delivered.
  EXPECT_TRUE(eng::log_contains("Visible"));
  run_seconds(0.35f);
  EXPECT_EQ(b->local_scale(), glm::vec3(0.5f, 0.5f, 0.5f));
  world.deliver_visibility(b->id(), false);
  EXPECT_EQ(b->local_scale(), glm::vec3(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(eng::log_contains("InVisible"));
  run_seconds(0.35f);
  EXPECT_EQ(b->local_scale(), glm::vec3(0, 0, 0));
}

TEST_F(CoreTest, SafeAreaSetsTheAnchorsOnceFromTheBottomLeft) {
  struct Case {
    const char* what;
    eng::DeviceRect area;  // from the top-left, as the device gives it
    glm::vec2 min, max;
  };
  // The device measures from the top, anchors from the bottom, so y is flipped. On a 1000 x 500
  // screen the area {50, 10, 900, 460} gives x from 50/1000 = 0.05 to 950/1000 = 0.95, and y from
  // 1 - 470/500 = 0.06 to 1 - 10/500 = 0.98. An all-zero area means the whole screen.
  const Case cases[] = {
      {"whole screen", {0, 0, 0, 0}, {0, 0}, {1, 1}},
      {"notch on top, bar below", {50, 10, 900, 460}, {0.05f, 0.06f}, {0.95f, 0.98f}},
  };
  eng::set_screen_size(1000, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before SafeArea is added, because the anchors are worked out at that moment and not
    // again.
    eng::set_safe_area(c.area);
    eng::Object* o = world.create(std::string("panel_") + c.what);
    auto* rt = o->add<eng::RectTransform>();
    o->add<hv::SafeArea>();
    EXPECT_NEAR(rt->anchor_min.x, c.min.x, 1e-6f);
    EXPECT_NEAR(rt->anchor_min.y, c.min.y, 1e-6f);
    EXPECT_NEAR(rt->anchor_max.x, c.max.x, 1e-6f);
    EXPECT_NEAR(rt->anchor_max.y, c.max.y, 1e-6f);
    // Not recomputed when the screen changes later.
    eng::set_safe_area({0, 0, 500, 250});
    world.run_frame(1.0f / 60.0f);
    EXPECT_NEAR(rt->anchor_max.x, c.max.x, 1e-6f);
  }
  eng::set_safe_area({});
  eng::set_screen_size(1280, 720);
}

TEST_F(CoreTest, ButtonSoundPlaysItsClipEveryClick) {
  eng::reset_audio_play_counts();
  eng::Object* b = world.create("button");
  auto* s = b->add<hv::SoundController>();
  s->but_sound = "click";  // a sound of data/sounds.json
  s->Button_Sound();
  s->Button_Sound();
  EXPECT_EQ(eng::audio_play_count("click"), 2);
  // With no clip name the click plays nothing, so the total stays at 2.
  s->but_sound.clear();
  s->Button_Sound();
  EXPECT_EQ(eng::audio_play_total(), 2);
}

TEST_F(CoreTest, PopUpLoadHidesItsWindowsBeforeTheyWake) {
  // Building in one batch holds back waking, so pop_ups can be filled before PopUpLoad reads it.
  world.begin_build();
  eng::Object* root = world.create("ui");
  eng::Object* a = world.create("shop", root);
  eng::Object* b = world.create("settings", root);
  eng::Object* keep = world.create("top_bar", root);
  auto* pl = root->add<hv::PopUpLoad>();
  pl->pop_ups = {eng::ObjRef(a), eng::ObjRef(b), eng::ObjRef()};  // an empty entry is skipped
  // Stands in for the behaviours inside a window: its window is hidden first, so it must never go
  // live.
  auto* probe = a->add<hv::ButtonAnimController>();
  world.end_build();
  world.wake_tree(*root);
  EXPECT_FALSE(a->active_self());
  EXPECT_FALSE(b->active_self());
  EXPECT_TRUE(keep->active_self());
  EXPECT_FALSE(probe->is_live());
}
