// Draws a small scene into a real window (under Xvfb) and checks the picture's pixels.
#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <new>
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/window.h"

// Counts heap allocations made by C++ code while a test asks for it. Sanitizers bring
// their own allocator, so there the count is not taken.
static std::atomic<bool> g_count_allocations{false};
static std::atomic<long> g_allocations{0};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountingAllocations = false;
#else
constexpr bool kCountingAllocations = true;
void* operator new(std::size_t n) {
  if (g_count_allocations) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#endif

namespace {

using eng::Renderer;
using eng::UiRect;
using eng::Window;

struct Rgb {
  int r, g, b;
};

// Mesa versions round and filter a little differently: compare with a tolerance.
constexpr int kTol = 6;

// Light straight from the camera with ambient + direct = 1: faces show their own colour.
eng::LightSettings flat_light() {
  eng::LightSettings flat;
  flat.direction = {0, 0, -1};
  flat.colour = {0.6f, 0.6f, 0.6f};
  flat.sky_ambient = flat.ground_ambient = {0.4f, 0.4f, 0.4f};
  return flat;
}

class RenderWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A gold disc of the test's own, registered before the atlas is painted.
    eng::register_icon("test_coin", [](eng::VectorCanvas& c) {
      c.circle({50, 50}, 42, glm::vec4(0.15f, 0.15f, 0.19f, 1));
      c.circle({50, 50}, 38, eng::Paint({1, 0.88f, 0.4f, 1}, {0.88f, 0.6f, 0, 1}));
    });
    eng::WindowSettings ws;
    ws.vsync = false;
    std::string why;
    window_ = Window::create(ws, &why).release();
    ASSERT_NE(window_, nullptr) << why;
    renderer_ = Renderer::create(*window_, {}, &why).release();
    ASSERT_NE(renderer_, nullptr) << why;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no window";
  }
  static Rgb pixel(int x, int y) {
    std::vector<uint8_t> px;
    EXPECT_TRUE(renderer_->read_pixels(x, y, 1, 1, px));
    if (px.size() < 4) return {-1, -1, -1};
    return {px[0], px[1], px[2]};
  }
  static void expect_near(Rgb got, Rgb want, int tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
  }
  static Window* window_;
  static Renderer* renderer_;
};
Window* RenderWindow::window_ = nullptr;
Renderer* RenderWindow::renderer_ = nullptr;

const glm::vec4 kSky{0.40f, 0.60f, 0.80f, 1.0f};  // 102, 153, 204

TEST_F(RenderWindow, SceneWithPanelTextsAndGreyButton) {
  Renderer& r = *renderer_;
  const glm::vec2 vp(r.viewport());
  ASSERT_EQ(r.viewport(), glm::ivec2(1280, 720));

  eng::Camera cam;
  cam.fov_y_deg = 50;
  cam.world = eng::look_at_world({0, 6, 12}, {0, 0, 0});
  eng::TextId ru = r.create_text(), en = r.create_text(), button_text = r.create_text();
  eng::TextStyle title;
  title.size = 40;
  title.face = eng::FontFace::bold;
  r.set_text(ru, "Привет, водитель! Ёж", title, {0, 0});
  eng::TextStyle body;
  body.size = 28;
  r.set_text(en, "Deliver the bricks", body, {0, 0});
  eng::TextStyle centred = body;
  centred.h_align = eng::HAlign::centre;
  centred.v_align = eng::VAlign::middle;
  r.set_text(button_text, "Купить", centred, {240, 80});

  r.begin_frame(kSky);
  r.set_camera(cam);
  const glm::vec3 red_at(-3, 0.5f, 0), green_at(0, 0.5f, 0), blue_at(3, 0.5f, 0);
  r.draw_mesh(r.plane(), glm::scale(glm::mat4(1), {30, 1, 30}), {0.35f, 0.55f, 0.3f, 1});
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), red_at), {0.9f, 0.1f, 0.1f, 1});
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), green_at), {0.1f, 0.8f, 0.2f, 1});
  r.draw_mesh(r.cylinder(20), glm::translate(glm::mat4(1), blue_at), {0.1f, 0.2f, 0.9f, 1});

  // Panel: half-transparent black over the sky at the top left.
  UiRect panel;
  panel.pos = {20, 20};
  panel.size = {700, 150};
  panel.colour = {0, 0, 0, 0.5f};
  panel.sprite = r.sprite_id("panel");
  panel.slice = 24;
  panel.order = 0;
  r.draw_ui_rect(panel);
  r.draw_text(ru, {40, 30}, {1, 1, 1, 1}, 1);
  r.draw_text(en, {40, 110}, {1, 0.9f, 0.3f, 1}, 1);
  // A greyed (not pressable) button with its label.
  UiRect button;
  button.pos = {1000, 600};
  button.size = {240, 80};
  button.colour = {0.5f, 0.5f, 0.5f, 1};
  button.sprite = r.sprite_id("panel");
  button.slice = 20;
  button.order = 2;
  r.draw_ui_rect(button);
  r.draw_text(button_text, button.pos, {0.85f, 0.85f, 0.85f, 1}, 3);
  // A bar filled to 30% and an icon.
  UiRect bar;
  bar.pos = {800, 40};
  bar.size = {400, 30};
  bar.colour = {1, 0.8f, 0, 1};
  bar.fill_mode = eng::FillMode::from_left;
  bar.fill = 0.3f;
  r.draw_ui_rect(bar);
  UiRect coin;
  coin.pos = {1180, 100};
  coin.size = {64, 64};
  coin.sprite = r.sprite_id("test_coin");
  r.draw_ui_rect(coin);
  r.end_frame();

  std::string shot = HV_BINARY_DIR "/render_window_test.png";
  EXPECT_TRUE(r.screenshot(shot));

  // Sky where nothing is drawn (above the horizon, right of the panel).
  expect_near(pixel(760, 120), {102, 153, 204}, kTol, "sky");
  // The boxes: their centres project onto their own colours (lit, so darker than full).
  auto at = [&](glm::vec3 w) { return eng::world_to_screen(cam, w, vp); };
  glm::vec3 red_px = at(red_at + glm::vec3(0, 0, 0.5f)),
            green_px = at(green_at + glm::vec3(0, 0, 0.5f)),
            blue_px = at(blue_at + glm::vec3(0, 0, 0.5f));
  Rgb red = pixel(int(red_px.x), int(red_px.y));
  EXPECT_GT(red.r, red.g + 60);
  EXPECT_GT(red.r, red.b + 60);
  Rgb green = pixel(int(green_px.x), int(green_px.y));
  EXPECT_GT(green.g, green.r + 60);
  EXPECT_GT(green.g, green.b + 40);
  Rgb blue = pixel(int(blue_px.x), int(blue_px.y));
  EXPECT_GT(blue.b, blue.r + 60);
  EXPECT_GT(blue.b, blue.g + 40);
  // The panel halves the sky behind it (a spot with no text).
  expect_near(pixel(680, 150), {51, 77, 102}, kTol, "panel over sky");
  // Its rounded corner leaves the sky untouched at the very corner.
  expect_near(pixel(21, 21), {102, 153, 204}, kTol + 10, "panel corner");
  // The texts put near-white (Russian) and yellow (English) pixels inside the panel.
  std::vector<uint8_t> px;
  ASSERT_TRUE(r.read_pixels(40, 30, 600, 60, px));
  int white = 0;
  for (size_t i = 0; i < px.size(); i += 4)
    white += px[i] > 220 && px[i + 1] > 220 && px[i + 2] > 220;
  EXPECT_GT(white, 600) << "Russian title missing";
  ASSERT_TRUE(r.read_pixels(40, 110, 300, 40, px));
  int yellow = 0;
  for (size_t i = 0; i < px.size(); i += 4)
    yellow += px[i] > 200 && px[i + 1] > 170 && px[i + 2] < 120;
  EXPECT_GT(yellow, 200) << "English text missing";
  // The greyed button: mid grey at its edge, its label lighter at the centre line.
  expect_near(pixel(1010, 640), {128, 128, 128}, kTol, "greyed button");
  ASSERT_TRUE(r.read_pixels(1040, 620, 160, 40, px));
  int label = 0;
  for (size_t i = 0; i < px.size(); i += 4) label += px[i] > 190;
  EXPECT_GT(label, 150) << "button label missing";
  // The bar: filled at 20% of its width, sky at 60%.
  expect_near(pixel(880, 55), {255, 204, 0}, kTol, "filled bar");
  expect_near(pixel(1040, 55), {102, 153, 204}, kTol, "unfilled bar");
  // The coin is gold in its middle.
  Rgb gold = pixel(1180 + 20, 100 + 32);
  EXPECT_GT(gold.r, 180);
  EXPECT_GT(gold.g, 110);
  EXPECT_LT(gold.b, 90);
  EXPECT_EQ(r.last_frame().mesh_instances, 4);
  window_->swap();
  r.destroy_text(ru);
  r.destroy_text(en);
  r.destroy_text(button_text);
}

// Icons and texts keep their colours frame after frame (a software rasteriser's fast path
// once tinted them with their texture coordinates from the second frame on).
TEST_F(RenderWindow, IconsAndTextsLookTheSameInEveryFrame) {
  Renderer& r = *renderer_;
  eng::TextId label = r.create_text();
  eng::TextStyle big;
  big.size = 40;
  big.face = eng::FontFace::bold;
  r.set_text(label, "Ёж 123", big, {0, 0});
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    r.begin_frame({0, 0, 0, 1});
    UiRect plain;
    plain.pos = {0, 0};
    plain.size = {60, 60};
    plain.colour = {0, 0.5f, 0, 1};
    r.draw_ui_rect(plain);
    UiRect coin;
    coin.pos = {100, 100};
    coin.size = {64, 64};
    coin.sprite = r.sprite_id("test_coin");
    r.draw_ui_rect(coin);
    UiRect faded = coin;
    faded.pos = {200, 100};
    faded.colour = {1, 1, 1, 0.5f};
    r.draw_ui_rect(faded);
    r.draw_text(label, {400, 100}, {1, 1, 1, 1});
    r.end_frame();
    Rgb gold = pixel(100 + 20, 100 + 32);
    EXPECT_GT(gold.r, 180);
    EXPECT_GT(gold.g, 110);
    EXPECT_LT(gold.b, 90);
    Rgb half = pixel(200 + 20, 100 + 32);
    EXPECT_NEAR(half.r, gold.r / 2, kTol);
    EXPECT_NEAR(half.b, gold.b / 2, kTol);
    std::vector<uint8_t> px;
    ASSERT_TRUE(r.read_pixels(400, 100, 200, 50, px));
    int white = 0, tinted = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      white += px[i] > 220 && px[i + 1] > 220 && px[i + 2] > 220;
      tinted += std::abs(px[i] - px[i + 2]) > 30 || std::abs(px[i] - px[i + 1]) > 30;
    }
    EXPECT_GT(white, 300) << "the text is white";
    EXPECT_EQ(tinted, 0) << "and nowhere coloured";
    window_->swap();
  }
  r.destroy_text(label);
}

TEST_F(RenderWindow, ReadPixelsCountsRowsFromTheTop) {
  Renderer& r = *renderer_;
  r.begin_frame({0, 0, 0, 1});
  UiRect top;
  top.pos = {0, 0};
  top.size = {1280, 10};
  top.colour = {1, 0, 0, 1};
  r.draw_ui_rect(top);
  r.end_frame();
  std::vector<uint8_t> px;
  ASSERT_TRUE(r.read_pixels(0, 0, 4, 20, px));
  EXPECT_EQ(px[0], 255);                            // row 0: the red strip
  EXPECT_EQ(px[(15 * 4) * 4 + 0], 0);               // row 15: black
  EXPECT_FALSE(r.read_pixels(1270, 0, 20, 1, px));  // outside the window
  window_->swap();
}

TEST_F(RenderWindow, OrderAndTransparencyAndParticles) {
  Renderer& r = *renderer_;
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 0, 10}, {0, 0, 0});
  eng::ParticleSettings ps;
  ps.emission_rate = 0;
  ps.burst = 30;
  ps.start_speed = 0;
  ps.start_size = ps.end_size = 1.5f;
  ps.start_colour = ps.end_colour = {1, 1, 0, 1};
  eng::ParticleEmitter smoke(ps);
  smoke.play();
  smoke.step(0.01f, {-4, 0, 0});

  r.begin_frame({0, 0, 0, 1});
  r.set_camera(cam);
  const eng::LightSettings flat = flat_light();
  r.set_light(flat);
  // A half-transparent white box in front of an opaque red one: pink.
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {0, 0, 2}), {1, 1, 1, 0.5f});
  r.draw_mesh(r.box(), glm::scale(glm::mat4(1), {2, 2, 2}), {1, 0, 0, 1});
  r.draw_particles(smoke);
  // Later call with a lower order draws underneath.
  UiRect over, under;
  over.pos = under.pos = {100, 600};
  over.size = under.size = {50, 50};
  over.colour = {0, 0, 1, 1};
  over.order = 5;
  under.colour = {0, 1, 0, 1};
  under.order = 1;
  r.draw_ui_rect(over);
  r.draw_ui_rect(under);
  r.end_frame();
  glm::vec2 vp(r.viewport());
  glm::vec3 c = eng::world_to_screen(cam, {0, 0, 2.5f}, vp);
  expect_near(pixel(int(c.x), int(c.y)), {255, 128, 128}, kTol, "white at half over red");
  glm::vec3 p = eng::world_to_screen(cam, {-4, 0, 0}, vp);
  Rgb yellow = pixel(int(p.x), int(p.y));
  EXPECT_GT(yellow.r, 200);
  EXPECT_GT(yellow.g, 200);
  EXPECT_LT(yellow.b, 60);
  // Round, not square: the corner of the particle's square stays the clear colour.
  glm::vec3 corner = eng::world_to_screen(cam, {-4 + 0.62f, 0.62f, 0}, vp);
  expect_near(pixel(int(corner.x), int(corner.y)), {0, 0, 0}, kTol, "outside the round spot");
  expect_near(pixel(125, 625), {0, 0, 255}, 2, "higher order on top");
  r.set_light({});
  window_->swap();
}

// The ground goes after every other opaque mesh, whatever the order of the calls: what
// stands on it has filled the depth buffer first. A tie at equal depth (depth test "less
// or equal") shows which came last; a box standing in front still hides it.
TEST_F(RenderWindow, GroundDrawsAfterTheRestAndStillHides) {
  Renderer& r = *renderer_;
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 0, 10}, {0, 0, 0});
  r.begin_frame({0, 0, 0, 1});
  r.set_camera(cam);
  const eng::LightSettings flat = flat_light();
  r.set_light(flat);
  const glm::mat4 wall = glm::scale(glm::mat4(1), {8, 8, 1});
  r.draw_ground(r.quad(), wall, {0, 1, 0, 1});
  r.draw_mesh(r.quad(), wall, {1, 0, 0, 1});
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {2, 0, 1}), {0, 0, 1, 1});
  r.end_frame();
  glm::vec2 vp(r.viewport());
  glm::vec3 tie = eng::world_to_screen(cam, {-2, 0, 0}, vp);
  expect_near(pixel(int(tie.x), int(tie.y)), {0, 255, 0}, kTol, "the ground, drawn last");
  glm::vec3 front = eng::world_to_screen(cam, {2, 0, 1.5f}, vp);
  expect_near(pixel(int(front.x), int(front.y)), {0, 0, 255}, kTol, "the box in front of it");
  r.set_light({});
  window_->swap();
}

// What a frame skips and how it lights: meshes wholly outside the view are counted as
// culled and cost no triangles; a model's soft shadow darkens the ground under it but not
// its rim; the sky runs from the horizon's colour up to the top's; haze takes the far
// ground to the haze colour.
TEST_F(RenderWindow, CullingShadowsSkyAndHaze) {
  Renderer& r = *renderer_;
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 3, 12}, {0, 2.2f, 0});
  eng::LightSettings l;
  l.direction = {0, -1, 0};
  l.colour = {0.5f, 0.5f, 0.5f};
  l.sky_ambient = l.ground_ambient = {0.5f, 0.5f, 0.5f};
  l.sky_top = {0.1f, 0.3f, 0.9f};
  l.sky_horizon = {0.9f, 0.9f, 0.9f};
  l.fog_colour = {0.9f, 0.9f, 0.9f};
  l.fog_start = 30;
  l.fog_end = 60;
  std::vector<eng::ModelPart> parts(2);
  parts[0].local = glm::translate(glm::mat4(1), {0, 0.5f, 0});
  parts[0].colour = {1, 0, 0, 1};
  parts[1].kind = eng::PrimitiveKind::blob;
  parts[1].local =
      glm::translate(glm::mat4(1), {0, 0.01f, 0}) * glm::scale(glm::mat4(1), {4, 1, 4});
  parts[1].colour = {0, 0, 0, 0.8f};
  auto [solid, shadow] = r.model_meshes("test_box_with_shadow", parts, 0);
  ASSERT_TRUE(solid);
  ASSERT_TRUE(shadow);
  const glm::mat4 ground = glm::scale(glm::mat4(1), {400, 1, 400});
  const glm::mat4 at = glm::translate(glm::mat4(1), {3, 0, 0});

  r.begin_frame({0.9f, 0.9f, 0.9f, 1});
  r.set_camera(cam);
  r.set_light(l);
  r.draw_sky();
  r.draw_mesh(r.plane(), ground, {0, 1, 0, 1}, true, false);  // near ground: no haze
  r.draw_mesh(solid, at, {1, 1, 1, 1});
  r.draw_mesh(shadow, at, {1, 1, 1, 1});
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {0, 2, 40}), {1, 1, 1, 1});   // behind
  r.draw_mesh(r.box(), glm::translate(glm::mat4(1), {300, 2, 0}), {1, 1, 1, 1});  // far aside
  r.draw_mesh(r.box(),
              glm::translate(glm::mat4(1), {-2, 2, -50}) * glm::scale(glm::mat4(1), {4, 4, 1}),
              {1, 0, 0, 1});  // in the haze
  r.end_frame();
  const eng::FrameStats& st = r.last_frame();
  EXPECT_EQ(st.culled, 2);
  EXPECT_EQ(st.mesh_instances, 5);  // the four in view and the sky
  EXPECT_GT(st.triangles, 12);
  glm::vec2 vp(r.viewport());
  glm::vec3 under = eng::world_to_screen(cam, {3, 0, 1.2f}, vp);
  glm::vec3 beside = eng::world_to_screen(cam, {-3, 0, 1.2f}, vp);
  glm::vec3 rim = eng::world_to_screen(cam, {3, 0, 2.1f}, vp);
  Rgb g_under = pixel(int(under.x), int(under.y)), g_beside = pixel(int(beside.x), int(beside.y)),
      g_rim = pixel(int(rim.x), int(rim.y));
  EXPECT_LT(g_under.g, g_beside.g - 40) << "the shadow darkens the ground";
  EXPECT_GT(g_under.g, 20) << "but does not blacken it";
  EXPECT_GT(g_rim.g, g_under.g + 20) << "and fades towards its rim";
  Rgb top = pixel(int(vp.x / 2), 2);
  EXPECT_GT(top.b, top.r + 60) << "blue at the top of the sky";
  glm::vec3 far = eng::world_to_screen(cam, {-2, 2, -50}, vp);
  Rgb hazed = pixel(int(far.x), int(far.y));
  EXPECT_GT(hazed.g, 150) << "the far red box is lost in the haze";
  r.set_light({});
  window_->swap();
}

TEST_F(RenderWindow, ViewportFollowsResizesAndF11TogglesFullscreen) {
  Renderer& r = *renderer_;
  SDL_SetWindowSize(window_->sdl(), 800, 600);
  SDL_PumpEvents();
  r.begin_frame({0, 0, 0, 1});
  EXPECT_EQ(r.viewport(), glm::ivec2(800, 600));
  UiRect corner;
  corner.pos = {780, 580};
  corner.size = {20, 20};
  corner.colour = {0, 1, 0, 1};
  r.draw_ui_rect(corner);
  r.end_frame();
  expect_near(pixel(790, 590), {0, 255, 0}, 2, "bottom-right corner of the resized window");
  window_->swap();

  SDL_Event f11{};
  f11.type = SDL_KEYDOWN;
  f11.key.keysym.sym = SDLK_F11;
  EXPECT_TRUE(window_->handle_event(f11));
  EXPECT_TRUE(window_->fullscreen());
  EXPECT_TRUE(window_->handle_event(f11));
  EXPECT_FALSE(window_->fullscreen());
  f11.key.repeat = 1;  // a held key does not flicker the window
  EXPECT_FALSE(window_->handle_event(f11));
  EXPECT_FALSE(window_->fullscreen());
  SDL_SetWindowSize(window_->sdl(), 1280, 720);
  SDL_PumpEvents();
  r.begin_frame({0, 0, 0, 1});
  r.end_frame();
  EXPECT_EQ(r.viewport(), glm::ivec2(1280, 720));
}

// The 3D lands where the camera puts it, the right way up, whatever the window's size and
// in a mirrored view too; and a frame with no 3D shows only the clear colour.
TEST_F(RenderWindow, TheThreeDStandsUprightInAnyWindowAndAMirroredView) {
  Renderer& r = *renderer_;
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 0, 10}, {0, 0, 0});
  const eng::LightSettings flat = flat_light();
  const glm::vec3 red_at{-3, 2, 0}, blue_at{3, -2, 0};
  const struct {
    glm::ivec2 size;
    bool mirrored;
  } cases[] = {{{1280, 720}, false}, {{640, 480}, false}, {{1280, 720}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.size.x << "x" << c.size.y << (c.mirrored ? " mirrored" : ""));
    SDL_SetWindowSize(window_->sdl(), c.size.x, c.size.y);
    SDL_PumpEvents();
    r.begin_frame({0, 0, 0, 1});
    ASSERT_EQ(r.viewport(), c.size);
    const float aspect = static_cast<float>(c.size.x) / static_cast<float>(c.size.y);
    const glm::mat4 mirror = glm::scale(glm::mat4(1), {c.mirrored ? -1.0f : 1.0f, 1, 1});
    const glm::mat4 view = mirror * eng::view_matrix(cam);
    r.set_camera(view, eng::projection_matrix(cam, aspect));
    r.set_light(flat);
    r.draw_mesh(r.box(), glm::translate(glm::mat4(1), red_at), {1, 0, 0, 1});
    r.draw_mesh(r.box(), glm::translate(glm::mat4(1), blue_at), {0, 0, 1, 1});
    r.end_frame();
    const glm::vec2 vp(c.size);
    auto at = [&](glm::vec3 world) {
      glm::vec3 p = eng::world_to_screen(cam, world, vp);
      if (c.mirrored) p.x = vp.x - p.x;
      return pixel(int(p.x), int(p.y));
    };
    expect_near(at(red_at), {255, 0, 0}, kTol, "the red box up on the left");
    expect_near(at(blue_at), {0, 0, 255}, kTol, "the blue box down on the right");
    expect_near(at({red_at.x, -red_at.y, 0}), {0, 0, 0}, kTol, "nothing below the red box");
    expect_near(pixel(c.size.x - 2, c.size.y - 2), {0, 0, 0}, kTol, "the far corner is clear");
    window_->swap();
  }
  r.begin_frame({0, 1, 0, 1});
  r.end_frame();
  expect_near(pixel(640, 360), {0, 255, 0}, 2, "no 3D: the clear colour alone");
  window_->swap();
  r.set_light({});
  SDL_SetWindowSize(window_->sdl(), 1280, 720);
  SDL_PumpEvents();
}

TEST_F(RenderWindow, SteadyFramesDoNotAllocate) {
  if (!kCountingAllocations) GTEST_SKIP() << "allocation counting is off under sanitizers";
  Renderer& r = *renderer_;
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 10, 20}, {0, 0, 0});
  std::vector<eng::TextId> texts;
  std::vector<std::string> labels;
  for (int i = 0; i < 20; ++i) {
    texts.push_back(r.create_text());
    labels.push_back("Деньги: " + std::to_string(i));
  }
  eng::ParticleSettings ps;
  ps.emission_rate = 200;
  eng::ParticleEmitter dust(ps);
  dust.play();
  auto frame = [&] {
    r.begin_frame(kSky);
    r.set_camera(cam);
    for (int i = 0; i < 300; ++i)
      r.draw_mesh(i % 2 ? r.box() : r.cylinder(12),
                  glm::translate(glm::mat4(1), {i % 20 - 10.0f, 0, i / 20 - 7.0f}),
                  {0.5f, 0.5f, 0.5f, i % 10 ? 1.0f : 0.5f});
    dust.step(1 / 60.0f, {0, 0, 0});
    r.draw_particles(dust);
    for (int i = 0; i < 20; ++i) {
      r.set_text(texts[i], labels[i], {}, {200, 40});  // unchanged: no rebuild
      r.draw_text(texts[i], {10.0f, 30.0f * i}, {1, 1, 1, 1}, i % 3);
      UiRect e;
      e.pos = {300.0f + i * 40, 10};
      e.size = {36, 36};
      e.sprite = r.sprite_id("test_coin");
      r.draw_ui_rect(e);
    }
    r.end_frame();
    window_->swap();
  };
  for (int i = 0; i < 120; ++i) frame();  // let every list and the particle pool grow
  g_allocations = 0;
  g_count_allocations = true;
  for (int i = 0; i < 10; ++i) frame();
  g_count_allocations = false;
  EXPECT_EQ(g_allocations, 0);
  for (eng::TextId t : texts) r.destroy_text(t);
}

TEST(RenderWindowEs, TheEsContextDrawsTheSameWay) {
  eng::WindowSettings ws;
  ws.force_es = true;
  ws.vsync = false;
  ws.width = 320;
  ws.height = 240;
  ws.hidden = true;  // the back buffer is read, never shown
  std::string why;
  auto w = Window::create(ws, &why);
  if (!w) GTEST_SKIP() << "no GL ES 3.0 context here: " << why;
  EXPECT_EQ(w->flavour(), eng::GlFlavour::es_30);
  auto r = Renderer::create(*w, {}, &why);
  ASSERT_TRUE(r) << why;
  eng::TextId t = r->create_text();
  r->set_text(t, "Ок", {}, {0, 0});
  r->begin_frame({0, 0, 0, 1});
  eng::Camera cam;
  cam.world = eng::look_at_world({0, 0, 5}, {0, 0, 0});
  r->set_camera(cam);
  r->draw_mesh(r->box(), glm::mat4(1), {0, 1, 0, 1});
  r->draw_text(t, {4, 4}, {1, 1, 1, 1});
  r->end_frame();
  std::vector<uint8_t> px;
  ASSERT_TRUE(r->read_pixels(160, 120, 1, 1, px));
  EXPECT_GT(px[1], 100);
  EXPECT_LT(px[0], 30);
  ASSERT_TRUE(r->read_pixels(4, 4, 40, 30, px));
  int lit = 0;
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] > 150;
  EXPECT_GT(lit, 20);
}

// Where no session bus is named (a bare X server, as in CI), libdbus inside SDL's start
// would fork a launcher while the start-up's workers are still allocating; under the
// address sanitiser's allocator such a child once hung the test run. Opening a window forks
// nothing. (Each test runs in a process of its own: here video starts for the first time.)
std::atomic<int> g_forks{0};

TEST(RenderWindowStart, OpeningAWindowWhereNoSessionBusIsNamedForksNothing) {
  static const bool counting = pthread_atfork([] { g_forks.fetch_add(1); }, nullptr, nullptr) == 0;
  ASSERT_TRUE(counting);
  const char* had = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string old = had ? had : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  g_forks = 0;
  eng::WindowSettings ws;
  ws.hidden = true;
  ws.width = 64;
  ws.height = 64;
  std::string why;
  auto w = Window::create(ws, &why);
  const int forks = g_forks.load();
  const bool opened = w != nullptr;
  w.reset();
  if (had)
    setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(opened) << why;
  EXPECT_EQ(forks, 0);
}

}  // namespace
