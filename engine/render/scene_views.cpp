/*
 * Holds the scene components that say what is seen and how they become the values drawing needs.
 * Cameras and atmospheres enter a static list when enabled and leave it when disabled or
 * destroyed; main() and current() pick from these lists by the current world. Model parts reach a
 * mesh by two routes, a cached recipe file or the object's own list, and Model::source() reduces
 * both to a key, a pointer to the parts and a gradient. Particles copies its fields into its
 * emitter on waking and then steps it each frame. Each describe() ties field names to members.
 */
#include "engine/render/scene_views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>

#include "engine/scene/codec.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace eng {

// Only the object's position and rotation enter the matrix; its scale is left out, so a scaled
// object does not distort the view.
Camera CameraView::camera() const {
  Camera c;
  c.orthographic = orthographic;
  c.fov_y_deg = field_of_view;
  c.ortho_size = orthographic_size;
  c.near_clip = near_clip;
  c.far_clip = far_clip;
  // Render cameras look down their -Z; ours look along the object's +Z.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), object().world_position()) *
                glm::mat4_cast(object().world_rotation());
  // Multiplied on the right, the half turn happens in the object's own frame, before it is placed.
  // It sends the camera's -Z to the object's +Z, but also its +X to the object's -X, which is why
  // the mirror below is needed as well.
  c.world = glm::rotate(m, glm::radians(180.0f), glm::vec3(0, 1, 0));
  // The game's world has +X on the right when looking along +Z.
  c.mirror_x = true;
  return c;
}

namespace {
// The pointers are not owned. They stay valid because each camera takes itself out when disabled
// or destroyed.
std::vector<CameraView*>& live_cameras() {
  static std::vector<CameraView*> cams;
  return cams;
}
// Removing a camera that is not listed does nothing, so disable followed by destroy is fine. The
// others keep their order, which decides ties in main().
void forget_camera(CameraView* c) {
  auto& v = live_cameras();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

void CameraView::on_enable() {
  // Forgetting first keeps a camera from being listed twice, and puts one enabled again at the
  // end.
  forget_camera(this);
  live_cameras().push_back(this);
}
void CameraView::on_disable() {
  forget_camera(this);
}
// Covers a camera destroyed while still listed; otherwise a dangling pointer would stay for main()
// to follow.
void CameraView::on_destroy() {
  forget_camera(this);
}

CameraView* CameraView::main() {
  CameraView* best = nullptr;
  World* w = World::current();
  for (CameraView* c : live_cameras()) {
    // Cameras of another world (tests make several) do not count.
    if (!w || &c->world() != w || !c->is_live()) continue;
    // The strict comparison lets the camera enabled earlier win a tie: with depths 0, 5, 5 in list
    // order the second is chosen.
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

void CameraView::describe(TypeBuilder<CameraView>& t) {
  t.field("orthographic", &CameraView::orthographic)
      .field("field_of_view", &CameraView::field_of_view)
      .field("orthographic_size", &CameraView::orthographic_size)
      .field("near_clip", &CameraView::near_clip)
      .field("far_clip", &CameraView::far_clip)
      .field("clear_color", &CameraView::clear_color)
      .field("depth", &CameraView::depth)
      .no_steps();
}
ENG_COMPONENT(CameraView);

void Shape::describe(TypeBuilder<Shape>& t) {
  t.field("kind", &Shape::kind)
      .field("size", &Shape::size)
      .field("offset", &Shape::offset)
      .field("color", &Shape::color)
      .field("segments", &Shape::segments)
      .no_steps();
}
ENG_COMPONENT(Shape);

// --- models ----------------------------------------------------------------------

namespace {

// Used in both directions, by read() and write(). A new kind needs a row here and its name in the
// error text of read(), which is spelled out separately.
const std::pair<const char*, PrimitiveKind> kPrimitiveNames[] = {
    {"box", PrimitiveKind::box},
    {"cylinder", PrimitiveKind::cylinder},
    {"wedge", PrimitiveKind::wedge},
    {"plane", PrimitiveKind::plane},
    {"sphere", PrimitiveKind::sphere},
    {"blob", PrimitiveKind::blob},
    {"blob_rect", PrimitiveKind::blob_rect}};

// The index is shared with kBoxFaceBits, so the two must keep the same order.
const char* const kFaceNames[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};

// FNV-1a over raw bytes: the key of a model's mesh.
void mix_bytes(uint64_t& h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  // The hash carries on from call to call, so the order of the calls counts as much as the bytes.
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
}

}  // namespace

// Returns an empty string on success, else a message that starts with the field at fault. On
// failure `v` may be half filled, so read into something that can be thrown away.
std::string Codec<ModelPart>::read(const Json& j, ModelPart& v, LoadContext& ctx) {
  if (!j.is_object()) return "a model part is an object {\"kind\": ..., \"size\": ...}";
  v = ModelPart{};
  std::string kind = j.value("kind", std::string("box"));
  bool known = false;
  // A part without "kind" is a box; an unknown name is an error and does not fall back to one.
  for (const auto& [name, k] : kPrimitiveNames)
    if (kind == name) {
      v.kind = k;
      known = true;
    }
  if (!known)
    return "kind \"" + kind + "\" is none of box, cylinder, wedge, plane, sphere, blob, blob_rect";
  glm::vec3 size(1), at(0);
  glm::quat turn(1, 0, 0, 0);
  std::string e;
  // `e` is assigned inside the condition, and only when the key is present; an absent key keeps
  // the default set above (unit size, at the origin, unturned).
  if (j.contains("size") && !(e = Codec<glm::vec3>::read(j["size"], size, ctx)).empty())
    return "size: " + e;
  if (j.contains("at") && !(e = Codec<glm::vec3>::read(j["at"], at, ctx)).empty())
    return "at: " + e;
  if (j.contains("rotation") && !(e = Codec<glm::quat>::read(j["rotation"], turn, ctx)).empty())
    return "rotation: " + e;
  if (j.contains("colour") && !(e = Codec<glm::vec4>::read(j["colour"], v.colour, ctx)).empty())
    return "colour: " + e;
  if (j.contains("segments")) {
    if (!j["segments"].is_number_integer()) return "segments: expected an integer";
    v.segments = j["segments"].get<int>();
  }
  if (j.contains("taper")) {
    if (!j["taper"].is_number()) return "taper: expected a number";
    v.taper = j["taper"].get<float>();
  }
  if (j.contains("hidden")) {
    // This relies on the kind having been read already. Even an empty list is refused on anything
    // but a box.
    if (v.kind != PrimitiveKind::box) return "hidden: only a box leaves faces out";
    if (!j["hidden"].is_array()) return "hidden: expected a list of faces (\"+x\", \"-y\", ...)";
    for (const Json& f : j["hidden"]) {
      int bit = -1;
      for (int k = 0; k < 6; ++k)
        if (f.is_string() && f.get<std::string>() == kFaceNames[k]) bit = k;
      if (bit < 0) return "hidden: " + f.dump() + " is none of +x, -x, +y, -y, +z, -z";
      // Clears the face's bit, so naming a face twice changes nothing. The cast is there because
      // the operators widen to int.
      v.faces = static_cast<uint8_t>(v.faces & ~kBoxFaceBits[bit]);
    }
  }
  // Applied right to left: scale, turn, move. Size therefore runs along the part's own axes and
  // "at" is neither scaled nor turned. With size (2,1,1), 90 degrees about Y and at (5,0,0), the
  // point (0.5,0,0) goes to (1,0,0), then (0,0,-1), then (5,0,-1).
  v.local = glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(turn) *
            glm::scale(glm::mat4(1.0f), size);
  return {};
}

Json Codec<ModelPart>::write(const ModelPart& v) {
  Json o = Json::object();
  for (const auto& [name, k] : kPrimitiveNames)
    if (k == v.kind) o["kind"] = name;
  // The move is applied last, so the fourth column of the matrix is the part's centre unchanged.
  o["at"] = Codec<glm::vec3>::write(glm::vec3(v.local[3]));
  o["colour"] = Codec<glm::vec4>::write(v.colour);
  // 0x3f is all six face bits set, meaning nothing is hidden. The test for a box matters because
  // read() rejects "hidden" on other kinds.
  if (v.kind == PrimitiveKind::box && v.faces != 0x3f) {
    Json hidden = Json::array();
    for (int k = 0; k < 6; ++k)
      if (!(v.faces & kBoxFaceBits[k])) hidden.push_back(kFaceNames[k]);
    o["hidden"] = hidden;
  }
  return o;
}

std::string read_model_recipe(const Json& j, ModelRecipe& out) {
  if (!j.is_object() || !j.contains("parts")) return "a model file holds {\"parts\": [...]}";
  // Built in a local and moved out at the end, so a failed read leaves `out` as it was.
  ModelRecipe r;
  LoadContext ctx;
  std::string e = FieldCodec<std::vector<ModelPart>>::read(&r.parts, j["parts"], ctx);
  if (!e.empty()) return "parts: " + e;
  if (j.contains("gradient")) {
    if (!j["gradient"].is_number()) return "gradient: expected a number";
    r.gradient = j["gradient"].get<float>();
  }
  out = std::move(r);
  return {};
}

// The pointer leads into the cache and keeps its address, since map entries do not move, but the
// parts behind it are replaced when the file's data changes. Do not hold on to pointers to the
// parts across calls.
const ModelRecipe* model_recipe(std::string_view name, std::string* error) {
  struct Entry {
    std::shared_ptr<const Json> source;  // the file it was read from (the data cache's)
    ModelRecipe recipe;
  };
  static std::map<std::string, Entry, std::less<>> cache;
  std::string why;
  std::shared_ptr<const Json> j = data_json("models/" + std::string(name) + ".json", &why);
  if (!j) {
    if (error) *error = why;
    return nullptr;
  }
  auto it = cache.find(name);
  // The entry is current while data_json() hands back the same object. Holding the source in the
  // entry keeps it alive, so a newer object cannot turn up at the same address and pass for the
  // old one.
  if (it != cache.end() && it->second.source == j) return &it->second.recipe;
  ModelRecipe r;
  std::string e = read_model_recipe(*j, r);
  // A failure is not cached: the next call parses again, and an older good entry stays in the map
  // but is not returned for the new data.
  if (!e.empty()) {
    if (error) *error = "models/" + std::string(name) + ".json: " + e;
    return nullptr;
  }
  Entry& slot = cache[std::string(name)];
  slot.source = j;
  slot.recipe = std::move(r);
  return &slot.recipe;
}

// A named recipe wins over the object's own parts, even when it cannot be read. `baked` is
// borrowed from the recipe cache or from this component, and the outputs are untouched when the
// result is false.
bool Model::source(std::string& key, const std::vector<ModelPart>*& baked,
                   float& baked_gradient) const {
  if (!recipe.empty()) {
    const ModelRecipe* r = model_recipe(recipe);
    if (!r || r->parts.empty()) return false;
    // The name alone is the key, so objects naming the same recipe share one mesh.
    key = "recipe:" + recipe;
    baked = &r->parts;
    baked_gradient = r->gradient;
    return true;
  }
  if (parts.empty()) return false;
  uint64_t h = 1469598103934665603ull;
  // Fields are hashed one at a time so that padding bytes, whose values are not fixed, stay out of
  // the key. A new part field that alters the mesh must be added here, or different models would
  // share a key. `color` and `ground` are left out because they do not change what is baked.
  for (const ModelPart& p : parts) {
    mix_bytes(h, &p.kind, sizeof p.kind);
    mix_bytes(h, &p.local, sizeof p.local);
    mix_bytes(h, &p.colour, sizeof p.colour);
    mix_bytes(h, &p.segments, sizeof p.segments);
    mix_bytes(h, &p.taper, sizeof p.taper);
    mix_bytes(h, &p.faces, sizeof p.faces);
  }
  mix_bytes(h, &gradient, sizeof gradient);
  // The prefix, 16 hex digits and colon take 23 characters, leaving 16 for the count and one for
  // the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "parts:%016llx:%zu", static_cast<unsigned long long>(h),
                parts.size());
  key = buf;
  baked = &parts;
  baked_gradient = gradient;
  return true;
}

void Model::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  if (recipe.empty()) return;
  std::string why;
  // Loading is the check, so a good recipe is in the cache afterwards.
  if (!model_recipe(recipe, &why)) problems.emplace_back("recipe", why);
}

void Model::describe(TypeBuilder<Model>& t) {
  t.field("recipe", &Model::recipe)
      .field("parts", &Model::parts)
      .field("gradient", &Model::gradient)
      .field("color", &Model::color)
      .field("ground", &Model::ground)
      .no_steps();
}
ENG_COMPONENT(Model);

// --- atmosphere ---------------------------------------------------------------------

namespace {
std::vector<Atmosphere*>& live_atmospheres() {
  static std::vector<Atmosphere*> v;
  return v;
}
void forget_atmosphere(Atmosphere* a) {
  auto& v = live_atmospheres();
  v.erase(std::remove(v.begin(), v.end(), a), v.end());
}
}  // namespace

void Atmosphere::on_enable() {
  // As with cameras, this avoids a double entry and sends an atmosphere enabled again to the back.
  forget_atmosphere(this);
  live_atmospheres().push_back(this);
}
void Atmosphere::on_disable() {
  forget_atmosphere(this);
}
void Atmosphere::on_destroy() {
  forget_atmosphere(this);
}

// The earliest enabled live one wins. With A then B enabled, turning A off and on again makes B
// the current one.
Atmosphere* Atmosphere::current() {
  World* w = World::current();
  for (Atmosphere* a : live_atmospheres())
    if (w && &a->world() == w && a->is_live()) return a;
  return nullptr;
}

void Atmosphere::describe(TypeBuilder<Atmosphere>& t) {
  t.field("sun_direction", &Atmosphere::sun_direction)
      .field("sun_color", &Atmosphere::sun_color)
      .field("sky_light", &Atmosphere::sky_light)
      .field("ground_light", &Atmosphere::ground_light)
      .field("sky_color", &Atmosphere::sky_color)
      .field("horizon_color", &Atmosphere::horizon_color)
      .field("fog_start", &Atmosphere::fog_start)
      .field("fog_end", &Atmosphere::fog_end)
      .field("fog_from_camera", &Atmosphere::fog_from_camera)
      .field("fog_centre", &Atmosphere::fog_centre)
      .field("sky", &Atmosphere::sky)
      .no_steps();
}
ENG_COMPONENT(Atmosphere);

void RoadStrip::describe(TypeBuilder<RoadStrip>& t) {
  t.field("points", &RoadStrip::points)
      .field("width", &RoadStrip::width)
      .field("color", &RoadStrip::color)
      .no_steps();
}
ENG_COMPONENT(RoadStrip);

// The only bridge from the described fields to the emitter: a new setting needs a line here and
// one in describe().
ParticleSettings Particles::settings() const {
  ParticleSettings p;
  p.emission_rate = emission_rate;
  p.burst = burst;
  p.looping = looping;
  p.duration = duration;
  p.lifetime = lifetime;
  p.start_speed = start_speed;
  p.cone_deg = cone;
  p.start_size = start_size;
  p.end_size = end_size;
  p.start_colour = start_color;
  p.end_colour = end_color;
  p.gravity = gravity;
  return p;
}

void Particles::on_wake() {
  // Settings go in before play() so that the effect starts with them. This is the only copy, so
  // later changes to the public fields do not reach the emitter; use set_emission_rate() and
  // set_looping() for those.
  emitter_.set_settings(settings());
  if (play_on_wake) emitter_.play();
}

void Particles::play() {
  emitter_.play();
}
void Particles::stop() {
  emitter_.stop();
}

void Particles::on_frame() {
  if (!emitter_.is_alive()) return;
  // Position and up axis are passed afresh each frame, so the effect follows a moving or turning
  // object.
  emitter_.step(world().time().delta(), object().world_position(), object().up());
}

// Unlike the other components here this one does not call no_steps(); it is also the only one with
// an on_frame().
void Particles::describe(TypeBuilder<Particles>& t) {
  t.field("play_on_wake", &Particles::play_on_wake)
      .field("emission_rate", &Particles::emission_rate)
      .field("burst", &Particles::burst)
      .field("looping", &Particles::looping)
      .field("duration", &Particles::duration)
      .field("lifetime", &Particles::lifetime)
      .field("start_speed", &Particles::start_speed)
      .field("cone", &Particles::cone)
      .field("start_size", &Particles::start_size)
      .field("end_size", &Particles::end_size)
      .field("start_color", &Particles::start_color)
      .field("end_color", &Particles::end_color)
      .field("gravity", &Particles::gravity);
}
ENG_COMPONENT(Particles);

// Tween values travel as a vec4, so the size sits in x and the rest is zero. An object without a
// camera reads as 0, and set_ortho() leaves it alone.
static glm::vec4 get_ortho(Object& o) {
  CameraView* c = o.get<CameraView>();
  return glm::vec4(c ? c->orthographic_size : 0, 0, 0, 0);
}
static void set_ortho(Object& o, const glm::vec4& v) {
  if (CameraView* c = o.get<CameraView>()) c->orthographic_size = v.x;
}
const TweenProperty kTweenOrthographicSize{get_ortho, set_ortho};

// The tween is given the camera's object, not the camera; the two functions above look the
// component up again at each call.
TweenHandle tween_orthographic_size(CameraView& cam, float to, float duration, Ease curve) {
  return tween_float(cam.object(), kTweenOrthographicSize, to, duration, curve);
}

template struct FieldCodec<ModelPart>;

}  // namespace eng
