#include "land/land_tags.h"

#include <algorithm>
#include <string>

#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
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
  float alpha = 1;      // fading out once its point has left by the top
  bool seen() const { return anchor && shown && alpha > 0; }
};

// A rect in window pixels, y up.
struct Box {
  glm::vec2 lo, hi;
};

}  // namespace

// The bar is laid out after this step: where it will stand, window pixels from the top.
float LandTags::bar_bottom() const {
  const eng::Object* b = bar.get();
  const eng::UiSystem* ui = eng::UiSystem::current();
  if (!b || !ui) return 0;
  const eng::ScreenRect r = ui->rect_now(*b);
  return r.y + r.h;
}

void LandTags::on_late_step() {
  eng::CameraView* cam = camera_.get();
  if (!cam || !cam->is_live()) {
    cam = eng::CameraView::main();
    camera_ = eng::Ref<eng::CameraView>(cam);
  }
  if (!cam) return;
  const glm::vec2 vp = ui_screen();
  const float bar_px = bar_bottom();
  const size_t n = std::min(tags.size(), offsets.size());

  std::vector<Placed> placed(n);
  std::vector<glm::vec2> points(n);
  std::vector<float> key;
  const glm::mat4 cm = cam->object().world_matrix();
  key.insert(key.end(), &cm[0][0], &cm[0][0] + 16);
  key.insert(key.end(), {vp.x, vp.y, bar_px, cam->orthographic_size, cam->field_of_view});
  // The corner buttons, where this frame's layout will put them.
  std::vector<Box> boxes;
  if (const eng::UiSystem* ui = eng::UiSystem::current())
    for (const eng::ObjRef& ref : clear_of) {
      const eng::Object* o = ref.get();
      if (!o || !o->active_in_hierarchy()) continue;
      const eng::ScreenRect r = ui->rect_now(*o);
      boxes.push_back({{r.x, vp.y - r.y - r.h}, {r.x + r.w, vp.y - r.y}});
      key.insert(key.end(), {r.x, r.y, r.w, r.h});
    }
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
  // Steps a tag off the corner buttons it meets the shortest way that leaves it clear of
  // all of them (down, or sideways within the room); true when it moved.
  auto step_off = [&](Placed& t, glm::vec2 lo, glm::vec2 hi) {
    const glm::vec2 a = tag_min * t.k, b = tag_max * t.k;
    const float g = gap * t.k;
    auto meets = [&](glm::vec2 at, const Box& o) {
      return at.x + a.x < o.hi.x + g && at.x + b.x > o.lo.x - g && at.y + a.y < o.hi.y + g &&
             at.y + b.y > o.lo.y - g;
    };
    auto clear = [&](glm::vec2 at) {
      return std::none_of(boxes.begin(), boxes.end(), [&](const Box& o) { return meets(at, o); });
    };
    if (clear(t.at)) return false;
    glm::vec2 best = t.at, lowest = t.at;
    float best_d = -1;
    for (const Box& o : boxes) {
      if (!meets(t.at, o)) continue;
      const glm::vec2 down{t.at.x, o.lo.y - g - b.y};
      lowest.y = std::min(lowest.y, down.y);
      for (glm::vec2 c :
           {down, glm::vec2{o.lo.x - g - b.x, t.at.y}, glm::vec2{o.hi.x + g - a.x, t.at.y}}) {
        const bool room =
            c.x + a.x >= lo.x - 0.01f && c.x + b.x <= hi.x + 0.01f && c.y + a.y >= lo.y - 0.01f;
        const float d = glm::length(c - t.at);
        if (room && clear(c) && (best_d < 0 || d < best_d)) {
          best = c;
          best_d = d;
        }
      }
    }
    t.at = best_d < 0 ? lowest : best;
    return true;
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
    if (!t.shown) {
      t.at = p;
      continue;
    }
    t.at.x = fit(p.x, a.x, b.x, lo.x, hi.x, 0, edge.x);
    // Out by the top there is only the bar to slide behind: the tag stays under it and
    // fades out over its own height of the point's way.
    if (p.y > edge.y) {
      t.at.y = clamp_into(p.y, a.y, b.y, lo.y, hi.y);
      t.alpha = std::clamp(1.0f - (p.y - edge.y) / (b.y - a.y), 0.0f, 1.0f);
    } else {
      t.at.y = fit(p.y, a.y, b.y, lo.y, hi.y, 0, edge.y);
    }
  }
  // Tags that meet move apart along the shorter overlap, each half the way; those whose
  // land is on screen are held inside it again, none goes above the bar, and each steps
  // off the corner buttons; a few rounds settle a crowd.
  for (int round = 0; round < 32; ++round) {
    bool moved = false;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        Placed &s = placed[i], &t = placed[j];
        if (!s.seen() || !t.seen()) continue;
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
      if (!t.seen()) continue;
      glm::vec2 lo, hi;
      area(t, lo, hi);
      const glm::vec2 a = tag_min * t.k, b = tag_max * t.k;
      if (t.inside)
        t.at = {clamp_into(t.at.x, a.x, b.x, lo.x, hi.x), clamp_into(t.at.y, a.y, b.y, lo.y, hi.y)};
      else if (hi.y - lo.y >= b.y - a.y)
        t.at.y = std::min(t.at.y, hi.y - b.y);
      moved = step_off(t, lo, hi) || moved;
    }
    if (!moved) break;
  }
  // A tag whose land has left by a side or the bottom fades as it slides out: what is
  // left on screen of it shows as much as it is of the tag, so none stays as a sliver.
  for (Placed& t : placed) {
    if (!t.seen() || t.inside) continue;
    const glm::vec2 lo = t.at + tag_min * t.k, hi = t.at + tag_max * t.k;
    auto share = [](float a, float b, float from, float to) {
      return b > a ? std::clamp((std::min(b, to) - std::max(a, from)) / (b - a), 0.0f, 1.0f) : 1.0f;
    };
    t.alpha = std::min(t.alpha, share(lo.x, hi.x, 0, vp.x) * share(lo.y, hi.y, 0, vp.y));
  }
  for (const Placed& t : placed) {
    if (!t.anchor) continue;
    const glm::vec3 p = t.anchor->local_position();
    t.anchor->set_local_position({t.at.x / t.k, t.at.y / t.k, p.z});
    if (auto* fade = t.anchor->get<eng::CanvasGroup>()) fade->alpha = t.alpha;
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
      .field("bar", &LandTags::bar)
      .field("clear_of", &LandTags::clear_of);
}
ENG_COMPONENT(LandTags);

}  // namespace hv
