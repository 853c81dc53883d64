#include "land/land_tags.h"

#include <algorithm>
#include <string>

#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"
#include "town/world_anchor.h"

namespace hv {

namespace {

// Where a tag stands along one axis: wholly inside [lo, hi] while its point is within the
// screen's [edge_lo, edge_hi], then, as the point leaves, sliding out after it at twice its
// pace (no jump at the edge); `a`, `b`: what the tag covers below and above its point.
float fit(float p, float a, float b, float lo, float hi, float edge_lo, float edge_hi) {
  if (hi - lo < b - a) return (lo + hi - a - b) / 2;  // no room: centred
  if (p > edge_hi) return std::min(std::max(p, hi - b), hi - b + 2 * (p - edge_hi));
  if (p < edge_lo) return std::max(std::min(p, lo - a), lo - a + 2 * (p - edge_lo));
  return std::clamp(p, lo - a, hi - b);
}

float clamp_into(float c, float a, float b, float lo, float hi) {
  if (hi - lo < b - a) return (lo + hi - a - b) / 2;
  return std::clamp(c, lo - a, hi - b);
}

struct Placed {
  eng::Object* anchor = nullptr;
  float k = 1;          // window pixels per canvas unit
  glm::vec2 at{0, 0};   // where it stands, window pixels, y up
  bool shown = false;   // one of its buttons is on
  bool inside = false;  // its point is on screen, below the bar
};

}  // namespace

// The bar is laid out after this step: where it will stand is worked out as the layout
// does it (the top of its canvas's rect, less the bar's height at the canvas's scale).
float LandTags::bar_bottom(glm::vec2 vp) const {
  const eng::Object* b = bar.get();
  const eng::Object* canvas_obj = b ? b->parent() : nullptr;
  const eng::Canvas* canvas = canvas_obj ? canvas_obj->get<eng::Canvas>() : nullptr;
  const eng::RectTransform* rt = b ? b->get<eng::RectTransform>() : nullptr;
  if (!canvas || !rt || canvas->reference_size.x <= 0 || canvas->reference_size.y <= 0) return 0;
  const float scale = std::min(vp.x / canvas->reference_size.x, vp.y / canvas->reference_size.y);
  float top = 0;  // the canvas's own rect (the safe area) starts this far down
  if (const eng::RectTransform* c = canvas_obj->get<eng::RectTransform>())
    top = (1.0f - c->anchor_max.y) * vp.y;
  return top + rt->size.y * std::abs(b->local_scale().y) * scale;
}

void LandTags::on_late_step() {
  eng::CameraView* cam = camera_.get();
  if (!cam || !cam->is_live()) {
    cam = eng::CameraView::main();
    camera_ = eng::Ref<eng::CameraView>(cam);
  }
  if (!cam) return;
  const glm::vec2 vp = ui_screen();
  const float bar_px = bar_bottom(vp);
  const size_t n = std::min(tags.size(), offsets.size());

  std::vector<Placed> placed(n);
  std::vector<glm::vec2> points(n);
  std::vector<float> key;
  const glm::mat4 cm = cam->object().world_matrix();
  key.insert(key.end(), &cm[0][0], &cm[0][0] + 16);
  key.insert(key.end(), {vp.x, vp.y, bar_px, cam->orthographic_size, cam->field_of_view});
  for (size_t i = 0; i < n; ++i) {
    Placed& t = placed[i];
    eng::Object* o = tags[i].get();
    eng::Object* canvas = o ? o->parent() : nullptr;
    eng::Object* land = canvas ? canvas->parent() : nullptr;
    if (!land) continue;
    const glm::vec3 point = land->world_position() + offsets[i];
    glm::vec2 at;
    if (!canvas_point(*canvas, *cam, point, vp, at, t.k)) continue;
    t.anchor = o;
    points[i] = at * t.k;
    for (size_t c = 0; c < o->child_count(); ++c)
      if (eng::Object* child = o->child(c); child && child->active_self()) t.shown = true;
    key.insert(key.end(), {points[i].x, points[i].y, t.shown ? 1.0f : 0.0f});
  }
  if (key == last_) return;
  last_ = std::move(key);

  // The room for tags, window pixels with y up: the screen below the bar, less the gap.
  auto area = [&](const Placed& t, glm::vec2& lo, glm::vec2& hi) {
    lo = glm::vec2(gap * t.k);
    hi = glm::vec2(vp.x, vp.y - bar_px) - gap * t.k;
  };
  for (size_t i = 0; i < n; ++i) {
    Placed& t = placed[i];
    if (!t.anchor) continue;
    const glm::vec2 p = points[i], a = tag_min * t.k, b = tag_max * t.k;
    glm::vec2 lo, hi;
    area(t, lo, hi);
    // A point under the bar still has its land on screen: its tag comes down below it.
    const glm::vec2 edge = vp;
    t.inside = p.x >= 0 && p.x <= edge.x && p.y >= 0 && p.y <= edge.y;
    t.at = t.shown ? glm::vec2(fit(p.x, a.x, b.x, lo.x, hi.x, 0, edge.x),
                               fit(p.y, a.y, b.y, lo.y, hi.y, 0, edge.y))
                   : p;
  }
  // Tags that meet move apart along the shorter overlap, each half the way, and those
  // whose land is on screen are held inside it again; a few rounds settle a crowd.
  for (int round = 0; round < 32; ++round) {
    bool moved = false;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        Placed &s = placed[i], &t = placed[j];
        if (!s.shown || !t.shown || !s.anchor || !t.anchor) continue;
        const glm::vec2 slo = s.at + tag_min * s.k, shi = s.at + tag_max * s.k;
        const glm::vec2 tlo = t.at + tag_min * t.k, thi = t.at + tag_max * t.k;
        const float g = gap * std::max(s.k, t.k);
        const float ox = std::min(shi.x, thi.x) - std::max(slo.x, tlo.x) + g;
        const float oy = std::min(shi.y, thi.y) - std::max(slo.y, tlo.y) + g;
        if (ox <= 0.01f || oy <= 0.01f) continue;
        moved = true;
        const int axis = oy <= ox ? 1 : 0;
        const float d = (axis ? oy : ox) / 2;
        const bool s_first = s.at[axis] > t.at[axis] || (s.at[axis] == t.at[axis] && i < j);
        s.at[axis] += s_first ? d : -d;
        t.at[axis] += s_first ? -d : d;
      }
    for (Placed& t : placed) {
      if (!t.anchor || !t.shown || !t.inside) continue;
      glm::vec2 lo, hi;
      area(t, lo, hi);
      const glm::vec2 a = tag_min * t.k, b = tag_max * t.k;
      t.at = {clamp_into(t.at.x, a.x, b.x, lo.x, hi.x), clamp_into(t.at.y, a.y, b.y, lo.y, hi.y)};
    }
    if (!moved) break;
  }
  for (const Placed& t : placed) {
    if (!t.anchor) continue;
    const glm::vec3 p = t.anchor->local_position();
    t.anchor->set_local_position({t.at.x / t.k, t.at.y / t.k, p.z});
  }
}

void LandTags::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  if (tags.size() != offsets.size())
    problems.push_back(
        {"offsets", "needs one point per tag (" + std::to_string(tags.size()) + ")"});
  if (!(tag_min.x <= 0 && tag_min.y <= 0 && tag_max.x >= 0 && tag_max.y >= 0))
    problems.push_back({"tag_min", "a tag covers its own point: tag_min <= 0 <= tag_max"});
}

void LandTags::describe(eng::TypeBuilder<LandTags>& t) {
  t.field("tags", &LandTags::tags)
      .field("offsets", &LandTags::offsets)
      .field("tag_min", &LandTags::tag_min)
      .field("tag_max", &LandTags::tag_max)
      .field("gap", &LandTags::gap)
      .field("bar", &LandTags::bar);
}
ENG_COMPONENT(LandTags);

}  // namespace hv
