#include "core/confetti.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace hv {
namespace {

constexpr float kGravity = -900.0f;  // canvas units per second squared
constexpr float kDrag = 0.6f;        // paper slows in the air

float next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s & 0xffffffu) / 16777215.0f;
}

}  // namespace

void Confetti::on_enable() {
  pending_ = true;  // bursts on the next frame, not in the middle of its window's showing
}

void Confetti::burst() {
  // The pieces are this object's children, made once and used for every burst.
  while (static_cast<int>(pieces_.size()) < std::max(count, 0)) {
    const bool star = pieces_.size() % 6 == 0;
    eng::Object* o = world().create(star ? "star" : "paper", &object());
    auto* rt = o->add<eng::RectTransform>();
    rt->size = star ? glm::vec2(34, 34) : glm::vec2(14, 22);
    auto* img = o->add<eng::Image>();
    img->raycast_target = false;
    if (star) img->sprite.name = star_sprite;
    Piece p;
    p.o = eng::ObjRef(o);
    pieces_.push_back(p);
  }
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    eng::Object* o = p.o.get();
    if (!o) continue;
    // Out of the top half of the window, upwards and outwards.
    p.pos = {(next(seed_) - 0.5f) * 500.0f, 120.0f + next(seed_) * 80.0f};
    float a = 0.35f + next(seed_) * 2.44f, v = 420.0f + next(seed_) * 480.0f;
    p.vel = {std::cos(a) * v, std::sin(a) * v};
    p.angle = next(seed_) * 360.0f;
    p.spin = (next(seed_) - 0.5f) * 900.0f;
    p.t = 0;
    p.life = seconds * (0.7f + 0.3f * next(seed_));
    if (auto* img = o->get<eng::Image>(); img && colors.size() && img->sprite.name.empty())
      img->color = colors[i % colors.size()];
    o->set_active(true);
  }
}

int Confetti::pieces_flying() const {
  int n = 0;
  for (const Piece& p : pieces_)
    if (eng::Object* o = p.o.get(); o && o->active_self()) ++n;
  return n;
}

void Confetti::on_frame() {
  if (pending_) {
    pending_ = false;
    burst();
    return;
  }
  const float dt = std::min(world().time().unscaled_delta(), 0.05f);
  for (Piece& p : pieces_) {
    eng::Object* o = p.o.get();
    if (!o || !o->active_self()) continue;
    p.t += dt;
    if (p.t >= p.life) {
      o->set_active(false);
      continue;
    }
    p.vel.y += kGravity * dt;
    p.vel *= std::max(0.0f, 1.0f - kDrag * dt);
    p.pos += p.vel * dt;
    p.angle += p.spin * dt;
    o->set_local_position({p.pos.x, p.pos.y, 0});
    o->set_local_euler({0, 0, p.angle});
    // Paper flutters: it narrows and widens as it tumbles.
    float flip = std::fabs(std::cos(p.angle * 0.05f));
    o->set_local_scale({0.35f + 0.65f * flip, 1, 1});
    if (auto* img = o->get<eng::Image>())
      img->color.a = std::clamp((p.life - p.t) / 0.5f, 0.0f, 1.0f);
  }
}

void Confetti::describe(eng::TypeBuilder<Confetti>& t) {
  t.field("count", &Confetti::count)
      .field("seconds", &Confetti::seconds)
      .field("colors", &Confetti::colors)
      .field("star_sprite", &Confetti::star_sprite);
}
ENG_COMPONENT(Confetti);

}  // namespace hv
