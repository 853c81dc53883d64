/*
 * Opens the window and its renderer, passes SDL events to the input service, and draws the world
 * as one of its services: the 3D scene first, then the UI, then the swap. The 3D pass works from
 * lists kept until the world's structure version changes, while the UI is laid out and drawn from
 * scratch each frame. Each render first sets poses_, which both the scene and world-space canvases
 * use to place moving objects between physics steps. attach must run before anything is drawn, as
 * it registers the service and hands out the window size.
 */
#include "app/window_frontend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "engine/input/input_service.h"
#include "engine/platform/device.h"
#include "engine/platform/log.h"
#include "engine/render/interface_art.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_views.h"
#include "engine/render/window.h"
#include "engine/scene/step_poses.h"
#include "engine/ui/ui_system.h"

namespace hv {
namespace {

// Rounded panels: the corner in canvas units, and the shadow's blur (a share of the corner),
// drop (the same) and darkness.
constexpr float kPanelRadius = 18.0f;
constexpr float kShadowBlurShare = 0.85f;
constexpr float kShadowDrop = 0.35f;
constexpr float kShadowAlpha = 0.35f;

// Draws the world's shapes through its camera, then the UI, and presents the frame.
class WindowFrontend : public Frontend, public eng::Service {
 public:
  WindowFrontend(GameApp& app, std::unique_ptr<eng::Window> window,
                 std::unique_ptr<eng::Renderer> renderer)
      : app_(app), window_(std::move(window)), renderer_(std::move(renderer)) {}
  // The world holds a plain pointer to this service, so it must be taken out while the world still
  // lives; GameApp's destructor resets the frontend before the world for this. world_ is null when
  // attach never ran.
  ~WindowFrontend() override {
    if (world_) world_->remove_service(this);
  }

  void attach(eng::World& w) override {
    world_ = &w;
    w.add_service(this);
    resized();
  }

  bool paces_itself() const override { return window_->vsync(); }

  // Drains the whole queue before a frame. A quit event returns at once, leaving later events
  // unread, and the real-time loop then ends the run.
  bool pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return false;
      if (window_->handle_event(e)) {
        if (e.type == SDL_WINDOWEVENT) resized();
      }
      if (e.type == SDL_WINDOWEVENT) {
        // Minimizing can bring both a focus loss and a minimize event; set_paused ignores the
        // second, so the world hears of one pause.
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            set_paused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            set_paused(false);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            resized();
            break;
          default:
            break;
        }
      }
      eng::input().feed_sdl_event(e);
    }
    return true;
  }

  bool set_paused(bool paused) override {
    if (paused == paused_) return false;
    paused_ = paused;
    world_->send_pause(paused);
    return true;
  }

  bool screenshot(const std::string& path, std::string& error) override {
    // The back buffer of the last frame was presented: draw one again to read it.
    render_phase(*world_, /*present=*/false);
    std::string why;
    bool ok = renderer_->screenshot(path, &why);
    // Swapped only after the read, because a back buffer's content is undefined once presented.
    // This also runs when the write failed, so the redrawn frame is shown either way.
    window_->swap();
    if (!ok) error = "could not write " + path + ": " + why;
    return ok;
  }

  void render_phase(eng::World& w) override { render_phase(w, true); }
  const eng::FrameStats* frame_stats() const override { return &renderer_->last_frame(); }

 private:
  // The UI, the device and the input service all get the same size, so layout and pointer
  // positions refer to one screen space.
  void resized() {
    glm::ivec2 s = window_->size();
    app_.ui().set_screen_size(s.x, s.y);
    eng::set_screen_size(s.x, s.y);
    eng::input().set_window_size(s.x, s.y);
  }

  void render_phase(eng::World& w, bool present) {
    eng::CameraView* cam = eng::CameraView::main();
    // Without a main camera the frame is still cleared, to a light blue, and the UI is still
    // drawn.
    renderer_->begin_frame(cam ? cam->clear_color : glm::vec4(0.53f, 0.74f, 0.9f, 1));
    // Set before the first offset() call below, since the camera, the shapes, the models and
    // world-space canvases all read it.
    poses_ = eng::StepPoses::of(w);
    if (cam) {
      eng::Camera view = cam->camera();
      // The camera moves by its own step offset just as objects do. Left out, a camera that
      // follows a moving body would shake against it. The offset multiplies from the left, so it
      // applies in world space.
      view.world = offset(cam->object()) * view.world;
      renderer_->set_camera(view);
      draw_scene(w);
    }
    draw_ui(w);
    renderer_->end_frame();
    if (present) window_->swap();
  }

  // Where a pose is drawn between two physics steps (identity for what does not move in them).
  glm::mat4 offset(const eng::Object& o) const {
    return poses_ ? poses_->draw_offset(o) : glm::mat4(1.0f);
  }

  // Any kind not named here becomes a box. Cylinders and spheres also depend on their segment
  // count, which is why it is part of the sphere's key.
  eng::MeshId mesh_for(const eng::Shape& s) {
    if (s.kind == "cylinder") return renderer_->cylinder(s.segments);
    if (s.kind == "wedge") return renderer_->wedge();
    if (s.kind == "plane") return renderer_->plane();
    if (s.kind == "sphere")
      return renderer_->add_mesh("sphere:" + std::to_string(s.segments),
                                 eng::make_sphere(s.segments));
    return renderer_->box();
  }

  // What the 3D pass draws, gathered again only when the world's objects change.
  void gather(eng::World& w) {
    // The lists keep plain pointers, so removing a listed component has to change the structure
    // version, or the next draw would use a dead one. Enabled flags, shape kinds and segment
    // counts are also read only when gathering.
    if (gathered_ && w.structure_version() == gathered_version_) return;
    gathered_ = true;
    gathered_version_ = w.structure_version();
    found_shapes_.clear();
    found_models_.clear();
    found_roads_.clear();
    shapes_.clear();
    models_.clear();
    roads_.clear();
    particles_.clear();
    for (eng::Object* r : w.roots()) {
      r->get_all_in_children(found_shapes_);
      r->get_all_in_children(found_models_);
      r->get_all_in_children(found_roads_);
      r->get_all_in_children(particles_);
    }
    for (eng::Shape* s : found_shapes_)
      if (s->enabled()) shapes_.push_back({s, mesh_for(*s)});
    for (eng::Model* m : found_models_) {
      std::string key;
      const std::vector<eng::ModelPart>* parts = nullptr;
      float gradient = 0;
      if (!m->enabled() || !m->source(key, parts, gradient)) continue;
      auto [solid, shadow] = renderer_->model_meshes(key, *parts, gradient);
      models_.push_back({m, solid, shadow});
    }
    for (eng::RoadStrip* r : found_roads_) {
      // A strip needs two points to have any length.
      if (!r->enabled() || r->points.size() < 2) continue;
      std::string key = "road:" + std::to_string(r->object().id().index) + ":" +
                        std::to_string(r->object().id().generation);
      // The mesh is looked up by object id, for example "road:12:3" for index 12, generation 3, so
      // a new object in a reused slot does not get the old road's mesh. While the key is found,
      // the points and width are not read again.
      eng::MeshId id = renderer_->find_mesh(key);
      if (!id) id = renderer_->road(key, r->points, r->width);
      roads_.push_back({r, id});
    }
  }

  void draw_scene(eng::World& w) {
    gather(w);
    if (const eng::Atmosphere* a = eng::Atmosphere::current()) {
      eng::LightSettings l;
      l.direction = a->sun_direction;
      l.colour = glm::vec3(a->sun_color);
      l.sky_ambient = glm::vec3(a->sky_light);
      l.ground_ambient = glm::vec3(a->ground_light);
      // The horizon colour serves both the fog and the sky's lower edge, so distant things fade
      // into the sky behind them.
      l.fog_colour = glm::vec3(a->horizon_color);
      l.fog_start = a->fog_start;
      l.fog_end = a->fog_end;
      l.fog_from_camera = a->fog_from_camera;
      l.fog_centre = a->fog_centre;
      l.sky_top = glm::vec3(a->sky_color);
      l.sky_horizon = glm::vec3(a->horizon_color);
      renderer_->set_light(l);
      if (a->sky) renderer_->draw_sky();
    } else {
      renderer_->set_light(eng::LightSettings{});
    }
    for (const auto& [s, mesh] : shapes_) {
      glm::mat4 m = offset(s->object()) * s->object().world_matrix();
      // Translate, then scale, so the offset is not multiplied by the size: with size 2 and offset
      // 1, a vertex at 0.5 lands at 0.5 * 2 + 1 = 2. The other order would give 3.
      m = glm::translate(m, s->offset);
      m = glm::scale(m, s->size);
      renderer_->draw_mesh(mesh, m, s->color);
    }
    for (const ModelDraw& d : models_) {
      glm::mat4 m = offset(d.model->object()) * d.model->object().world_matrix();
      if (d.model->ground)
        renderer_->draw_ground(d.solid, m, d.model->color);
      else
        renderer_->draw_mesh(d.solid, m, d.model->color);
      if (d.shadow) renderer_->draw_mesh(d.shadow, m, d.model->color, false, true);
    }
    for (eng::Particles* p : particles_)
      if (p->emitter().is_alive()) renderer_->draw_particles(p->emitter());
    // Roads take the plain world matrix, without a step offset, so they are treated as things
    // physics does not move.
    for (const auto& [r, mesh] : roads_)
      renderer_->draw_mesh(mesh, r->object().world_matrix(), r->color);
  }

  // Where a world-space canvas's element lands on the screen: the canvas is placed by its
  // object (centre at the object, world_scale metres per unit) and faces the camera.
  bool place_in_world(eng::World& w, const eng::UiItem& it, eng::UiItem& out) {
    eng::Object* co = w.get(it.canvas);
    eng::Canvas* canvas = co ? co->get<eng::Canvas>() : nullptr;
    eng::CameraView* cam = eng::CameraView::main();
    if (!canvas || !cam) return false;
    glm::vec2 vp = glm::vec2(window_->size());
    eng::Camera view = cam->camera();
    view.world = offset(cam->object()) * view.world;
    const glm::vec3 at(offset(*co) * glm::vec4(co->world_position(), 1.0f));
    glm::vec3 centre = eng::world_to_screen(view, at, vp);
    if (centre.z <= cam->near_clip) return false;  // behind the camera
    // Pixels per metre at the canvas's depth. A 1080 pixel high view with a 90 degree field of
    // view at depth 10 gives 1080 / (2 * 10 * 1) = 54. The orthographic case ignores depth, and
    // its lower bound keeps a zero size from dividing by zero.
    float ppu = cam->orthographic
                    ? vp.y / (2.0f * std::max(cam->orthographic_size, 1e-3f))
                    : vp.y / (2.0f * centre.z * std::tan(glm::radians(cam->field_of_view) * 0.5f));
    // Pixels per canvas unit: 54 pixels per metre at world_scale 0.01 gives 0.54. Only the
    // object's x scale counts, so the canvas scales evenly.
    float k = ppu * canvas->world_scale * co->world_scale().x;
    glm::vec2 half = canvas->reference_size * 0.5f;
    out = it;
    // Positions are measured from the middle of the reference size: on a canvas 200 units wide, x
    // = 50 at 0.54 pixels per unit lands 27 pixels left of the centre.
    out.rect.x = centre.x + (it.rect.x - half.x) * k;
    out.rect.y = centre.y + (it.rect.y - half.y) * k;
    out.rect.w = it.rect.w * k;
    out.rect.h = it.rect.h * k;
    // Font sizes and panel corners are multiplied by this scale later, so they shrink with
    // distance along with the rectangle.
    out.scale = it.scale * k;
    return true;
  }

  void draw_ui(eng::World& w) {
    eng::UiSystem& ui = app_.ui();
    ui.layout(w);
    int order = 0;
    live_texts_.clear();
    // Looked up again each frame until the panel sprite is found; until then rounded images are
    // drawn as plain rectangles.
    if (!panel_) {
      panel_ = renderer_->sprite_id("panel");
      shadow_ = renderer_->sprite_id("shadow");
    }
    for (const eng::UiItem& laid : ui.items()) {
      eng::UiItem placed;
      if (laid.world_space && !place_in_world(w, laid, placed)) continue;
      const eng::UiItem& it = laid.world_space ? placed : laid;
      // An item's shadow, image and text share one order number, so within an item the order of
      // the draw calls decides: shadow, image, text.
      ++order;
      if (it.image) {
        eng::UiRect r;
        r.pos = {it.rect.x, it.rect.y};
        r.size = {it.rect.w, it.rect.h};
        r.colour = it.image->color * it.tint;
        r.angle = it.angle;
        if (it.image->sprite) r.sprite = renderer_->sprite_id(it.image->sprite.name);
        switch (static_cast<eng::ImageFill>(it.image->fill_mode)) {
          case eng::ImageFill::Horizontal:
            r.fill_mode = eng::FillMode::from_left;
            break;
          case eng::ImageFill::Vertical:
            r.fill_mode = eng::FillMode::from_bottom;
            break;
          default:
            r.fill_mode = eng::FillMode::none;
            break;
        }
        r.fill = it.image->fill;
        r.alpha = it.alpha;
        r.order = order;
        if (it.image->rounded && !it.image->sprite && panel_) {
          // A panel: rounded corners, and a soft shadow under the solid ones.
          float radius = std::min({kPanelRadius * it.scale, r.size.x * 0.5f, r.size.y * 0.5f});
          if (shadow_ && it.image->color.a * it.alpha >= 0.5f && radius >= 4.0f) {
            // For a 100 by 20 panel at scale 1 the radius is min(18, 50, 10) = 10. The blur is
            // then 8.5, and the shadow is 117 by 37, starting 8.5 to the left and 5 above the
            // panel, as the 3.5 drop takes back part of the blur.
            float blur = radius * kShadowBlurShare;
            eng::UiRect sh = r;
            sh.sprite = shadow_;
            sh.slice = radius + blur;
            sh.pos -= glm::vec2(blur);
            sh.pos.y += radius * kShadowDrop;
            sh.size += glm::vec2(blur * 2.0f);
            // The item's own alpha is not multiplied in here, because the copy of r already
            // carries it in its alpha field.
            sh.colour = glm::vec4(0, 0, 0, kShadowAlpha * it.image->color.a);
            // The copy also took over the panel's fill; a partly filled panel still casts the
            // shadow of its full rectangle.
            sh.fill_mode = eng::FillMode::none;
            // The shadow's middle lies under the panel's solid middle: left out when the
            // panel is opaque and whole there (not cut by a fill, not turned).
            sh.hollow = r.colour.a * r.alpha >= 1.0f && r.angle == 0.0f &&
                        (r.fill_mode == eng::FillMode::none || !(r.fill < 1.0f));
            renderer_->draw_ui_rect(sh);
          }
          r.sprite = panel_;
          r.slice = radius;
        }
        renderer_->draw_ui_rect(r);
      }
      if (it.text && !it.text->text.empty()) {
        // A new object gets an empty id here, and its text is created just below. Keying by object
        // lets the same text be reused from frame to frame.
        eng::TextId& id = texts_[it.object];
        if (!id) id = renderer_->create_text();
        renderer_->set_text(id, it.text->text, drawn_text_style(it), {it.rect.w, it.rect.h});
        glm::vec4 colour = it.text->color * it.tint;
        renderer_->draw_text(id, {it.rect.x, it.rect.y}, colour, order, it.alpha, {0, 0, 0, 0},
                             it.angle, it.rect.centre());
        live_texts_.push_back(it.object);
      }
    }
    // Texts whose objects are gone give their layouts back.
    if (texts_.size() > live_texts_.size() + 16) {
      // With 40 texts drawn, this sweep starts at 57 entries. Only objects gone from the world
      // lose theirs; hidden ones keep their text for when they show again.
      for (auto it = texts_.begin(); it != texts_.end();) {
        if (!w.get(it->first)) {
          renderer_->destroy_text(it->second);
          // erase returns the next entry, so the loop must not step forward as well. The text is
          // destroyed first because its id lives in the erased entry.
          it = texts_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  GameApp& app_;
  eng::World* world_ = nullptr;
  eng::StepPoses* poses_ = nullptr;  // of the world being drawn
  // Declared before the renderer, so it is destroyed after it and the renderer never outlives its
  // window.
  std::unique_ptr<eng::Window> window_;
  std::unique_ptr<eng::Renderer> renderer_;
  struct ModelDraw {
    eng::Model* model;
    eng::MeshId solid, shadow;
  };
  // While false, gathered_version_ means nothing; this makes the first frame gather whatever the
  // world's version is.
  bool gathered_ = false;
  uint64_t gathered_version_ = 0;
  std::vector<eng::Shape*> found_shapes_;
  std::vector<eng::Model*> found_models_;
  std::vector<eng::RoadStrip*> found_roads_;
  std::vector<std::pair<eng::Shape*, eng::MeshId>> shapes_;
  std::vector<ModelDraw> models_;
  std::vector<std::pair<eng::RoadStrip*, eng::MeshId>> roads_;
  std::vector<eng::Particles*> particles_;
  std::unordered_map<eng::ObjectId, eng::TextId> texts_;
  // Objects whose text was drawn this frame; only the count is used, to decide when to sweep
  // texts_.
  std::vector<eng::ObjectId> live_texts_;
  eng::SpriteId panel_, shadow_;
  bool paused_ = false;
};

}  // namespace

// An item without text gives the default style. World-space items must be passed after placing,
// since the font size uses the item's scale: size 24 at scale 0.5 is drawn at 12. Alignment 0 is
// left or top, 2 is right or bottom, and other values are centred.
eng::TextStyle drawn_text_style(const eng::UiItem& it) {
  eng::TextStyle st;
  if (!it.text) return st;
  st.face = it.text->bold ? eng::FontFace::bold : eng::FontFace::regular;
  st.size = it.text->font_size * it.scale;
  st.h_align = it.text->align == 0   ? eng::HAlign::left
               : it.text->align == 2 ? eng::HAlign::right
                                     : eng::HAlign::centre;
  st.v_align = it.text->valign == 0   ? eng::VAlign::top
               : it.text->valign == 2 ? eng::VAlign::bottom
                                      : eng::VAlign::middle;
  st.wrap = it.text->wrap;
  return st;
}

// Returns null with the reason in why when the window or the renderer cannot be made. The result
// is not yet attached to the world; GameApp::set_frontend does that, and must come before start()
// so the first scene loads with the real window size known.
std::unique_ptr<Frontend> make_window_frontend(GameApp& app, std::string& why,
                                               const eng::WindowSettings& settings) {
  // The glyphs and icons are made, and the first scene read, on workers while the window
  // opens.
  eng::InterfaceArtJob art({});
  app.read_first_scene_ahead();
  auto window = eng::Window::create(settings, &why);
  if (!window) {
    why += "; run with --headless to play without a window";
    return nullptr;
  }
  auto renderer = eng::Renderer::create_with(*window, art.take(), &why);
  if (!renderer) return nullptr;
  // Game controllers arrive as device-added events once their subsystem runs.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    eng::log(std::string("game controllers are not available: ") + SDL_GetError());
  // Missing controller support is only logged and the game goes on. The description is read before
  // the window is moved into the frontend below.
  eng::log(window->description());
  return std::make_unique<WindowFrontend>(app, std::move(window), std::move(renderer));
}

}  // namespace hv
