// The UI's layout and pointer path: turned elements are hit where they are drawn, held
// buttons look pressed, greyed buttons stay deaf, a canvas with a rect of its own (the safe
// area) lays out inside it.
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "engine/scene/world.h"

namespace {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    w.add_service(&ui);
    ui.set_screen_size(1280, 720);  // the reference: one canvas unit is one pixel
  }
  ~UiTest() override { w.remove_service(&ui); }

  eng::Object* canvas() {
    eng::Object* c = w.create("canvas");
    c->add<eng::Canvas>();
    return c;
  }
  // A centred box of `size` at `pos` (canvas units from the parent's middle, y up).
  eng::Object* box(const char* name, eng::Object* parent, glm::vec2 size, glm::vec2 pos = {0, 0},
                   bool image = true) {
    eng::Object* o = w.create(name, parent);
    o->add<eng::RectTransform>()->size = size;
    if (image) o->add<eng::Image>();
    o->set_local_position({pos.x, pos.y, 0});
    return o;
  }
  void frame() { w.run_frame(1.0f / 60.0f); }
  eng::Object* hit(float x, float y) {
    ui.layout(w);
    return w.get(ui.hit_test(x, y));
  }

  eng::World w;
  eng::UiSystem ui;
};

TEST_F(UiTest, ATurnedElementIsHitWhereItIsDrawnAndCarriesItsChildren) {
  eng::Object* c = canvas();
  // A long bar across the middle, turned a quarter anticlockwise: it stands upright.
  eng::Object* bar = box("bar", c, {400, 40});
  bar->set_local_euler({0, 0, 90});
  EXPECT_EQ(hit(640, 360 - 150), bar) << "on the upright bar, above the middle";
  EXPECT_EQ(hit(640, 360 + 150), bar) << "and below it";
  EXPECT_EQ(hit(640 + 150, 360), nullptr) << "where the bar would lie unturned";
  const eng::UiItem* item = ui.item_of(bar->id());
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item->angle, glm::half_pi<float>(), 1e-4f);

  // A child of a turned panel turns with it, about the panel's pivot.
  eng::Object* panel = box("panel", c, {600, 600}, {0, 0}, false);
  panel->set_local_euler({0, 0, 90});
  eng::Object* knob = box("knob", panel, {60, 60}, {200, 0});
  eng::Object* knob_hit = hit(640, 360 - 200);  // right of the middle, turned to above it
  EXPECT_EQ(knob_hit, knob);
  EXPECT_NE(hit(640 + 200, 360), knob);
  ASSERT_NE(ui.item_of(knob->id()), nullptr);
  glm::vec2 centre = ui.item_of(knob->id())->rect.centre();
  EXPECT_NEAR(centre.x, 640.0f, 0.01f);
  EXPECT_NEAR(centre.y, 160.0f, 0.01f);
  EXPECT_TRUE(ui.why_not_clickable(w, *knob).find("no button") != std::string::npos)
      << "found where it is drawn: only the missing button stops a click";

  // A slight turn: the corner of the unturned box is outside, the middle is in.
  eng::Object* tile = box("tile", c, {100, 100}, {-400, 0});
  tile->set_local_euler({0, 0, 45});
  EXPECT_EQ(hit(240, 360), tile);
  EXPECT_EQ(hit(240 - 48, 360 - 48), nullptr) << "the unturned corner is cut away";
  EXPECT_EQ(hit(240 - 68, 360), tile) << "the turned corner reaches further out";
}

TEST_F(UiTest, AHeldButtonLooksPressedAndAGreyedOneStaysDeaf) {
  eng::Object* c = canvas();
  eng::Object* b = box("button", c, {200, 100});
  eng::Object* label = box("label", b, {100, 40});
  label->get<eng::Image>()->raycast_target = false;
  auto* button = b->add<eng::Button>();
  int clicks = 0;
  button->add_listener([&] { ++clicks; });
  frame();
  ui.layout(w);
  EXPECT_FALSE(ui.item_of(label->id())->pressed);
  EXPECT_EQ(ui.item_of(b->id())->tint, glm::vec4(1));

  ui.pointer_down(1, 640, 360);
  frame();
  EXPECT_TRUE(button->held());
  ui.layout(w);
  for (eng::Object* o : {b, label}) {
    const eng::UiItem* it = ui.item_of(o->id());
    EXPECT_TRUE(it->pressed) << o->name();
    EXPECT_EQ(it->tint, button->pressed_tint) << "darker while held, the label with it";
    EXPECT_LT(it->tint.r, 1.0f);
  }
  ui.pointer_up(1, 640, 360);
  frame();
  EXPECT_FALSE(button->held());
  EXPECT_EQ(clicks, 1);
  ui.layout(w);
  EXPECT_EQ(ui.item_of(b->id())->tint, glm::vec4(1));

  // A press that leaves the button does not click, and still lets go of its look.
  ui.pointer_down(2, 640, 360);
  frame();
  ui.pointer_cancel(2);
  frame();
  EXPECT_FALSE(button->held());
  EXPECT_EQ(clicks, 1);

  button->interactable = false;
  ui.pointer_down(3, 640, 360);
  frame();
  EXPECT_FALSE(button->held()) << "not pressable: no press";
  ui.layout(w);
  EXPECT_TRUE(ui.item_of(label->id())->greyed);
  EXPECT_EQ(ui.item_of(label->id())->tint, button->disabled_tint);
  ui.pointer_up(3, 640, 360);
  frame();
  EXPECT_EQ(clicks, 1);

  // Its owner may show it pressed (a pedal held by a key).
  button->interactable = true;
  button->shows_pressed = true;
  ui.layout(w);
  EXPECT_TRUE(ui.item_of(b->id())->pressed);
}

TEST_F(UiTest, ACanvasWithARectOfItsOwnLaysOutInsideIt) {
  eng::Object* c = canvas();
  auto* rt = c->add<eng::RectTransform>();
  rt->anchor_min = {0.1f, 0.0f};  // clear of a notch on the left
  rt->anchor_max = {1.0f, 0.9f};  // and of a bar along the top
  eng::Object* corner = w.create("corner", c);
  auto* crt = corner->add<eng::RectTransform>();
  crt->anchor_min = crt->anchor_max = {0, 1};
  crt->pivot = {0, 1};
  crt->size = {50, 50};
  corner->add<eng::Image>();
  ui.layout(w);
  const eng::UiItem* it = ui.item_of(corner->id());
  ASSERT_NE(it, nullptr);
  EXPECT_FLOAT_EQ(it->rect.x, 128.0f);
  EXPECT_FLOAT_EQ(it->rect.y, 72.0f);
  EXPECT_FLOAT_EQ(it->rect.w, 50.0f) << "the canvas keeps the window's scale";
}

// One object's rect worked out alone (before the frame's layout) is where the layout puts
// it: anchors, pivots, scales down the chain, a plain container, a canvas with a rect of its
// own, at screens off the reference.
TEST_F(UiTest, AnObjectsRectWorkedOutAloneIsWhereTheLayoutPutsIt) {
  eng::Object* c = canvas();
  auto* crt = c->add<eng::RectTransform>();
  crt->anchor_min = {0.05f, 0.0f};
  crt->anchor_max = {1.0f, 0.95f};
  eng::Object* bar = box("bar", c, {0, 90}, {0, -10});
  auto* brt = bar->get<eng::RectTransform>();
  brt->anchor_min = {0, 1};
  brt->anchor_max = {1, 1};
  brt->pivot = {0.5f, 1};
  eng::Object* group = w.create("group", bar);  // no rect of its own
  group->set_local_position({30, -5, 0});
  group->set_local_scale({0.5f, 0.5f, 1});
  eng::Object* button = box("button", group, {220, 60}, {-300, -120});
  auto* rt = button->get<eng::RectTransform>();
  rt->anchor_min = rt->anchor_max = {0, 1};
  rt->pivot = {0, 0.5f};
  button->set_local_scale({1.2f, 0.8f, 1});
  eng::Object* icon = box("icon", button, {40, 40}, {20, 0});
  eng::Object* loose = w.create("loose");  // on no canvas
  for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(1024, 768), glm::ivec2(2340, 1080)}) {
    SCOPED_TRACE(screen.x);
    ui.set_screen_size(screen.x, screen.y);
    ui.layout(w);
    for (eng::Object* o : {bar, button, icon}) {
      const eng::ScreenRect alone = ui.rect_now(*o), laid = ui.item_of(o->id())->rect;
      EXPECT_NEAR(alone.x, laid.x, 1e-3f) << o->name();
      EXPECT_NEAR(alone.y, laid.y, 1e-3f) << o->name();
      EXPECT_NEAR(alone.w, laid.w, 1e-3f) << o->name();
      EXPECT_NEAR(alone.h, laid.h, 1e-3f) << o->name();
    }
  }
  EXPECT_EQ(ui.rect_now(*loose).w, 0.0f);
}

}  // namespace
