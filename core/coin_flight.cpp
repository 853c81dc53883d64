/*
 * Makes the wallet display trail the real wallet while coins fly or a count runs. Amounts on their
 * way are tallied per currency in one process-wide Wallets record, and shown_wallet subtracts them
 * from GameController's totals. CoinFlights::launch adds to the tally and creates the coins; its
 * on_frame moves them, takes each coin's share off on landing and runs the coinless count down.
 * WalletShow components enlist themselves as targets while enabled. Callers must change the real
 * wallet themselves, since nothing here does.
 */
#include "core/coin_flight.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/game_audio.h"
#include "core/game_controller.h"
#include "engine/render/camera.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace hv {
namespace {

// Index 0 of each array is money and 1 is ruby, as slot gives it. The pointers are not owned: the
// components enter and remove themselves.
struct Wallets {
  std::array<float, 2> in_flight{0, 0};  // on coins still in the air
  std::array<float, 2> counting{0, 0};   // counted up without coins
  std::array<float, 2> rate{0, 0};       // of that count, per second
  std::vector<WalletShow*> shows;
  CoinFlights* flights = nullptr;
};

// Built on first use, so it is ready for whichever component asks first.
Wallets& wallets() {
  static Wallets w;
  return w;
}

size_t slot(Currency c) {
  return c == Currency::ruby ? 1 : 0;
}

float wallet_of(Currency c) {
  return c == Currency::ruby ? GameController::ruby : GameController::money;
}

// For callers about to start something; on_destroy clears the pointer, and is_live covers a
// component that is no longer live but still registered.
CoinFlights* live_flights() {
  CoinFlights* f = wallets().flights;
  return f && f->is_live() ? f : nullptr;
}

// A small fixed sequence for the coins' scatter: the game's own random numbers stay untouched.
float scatter_value(uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  // The low 16 bits give a value from 0 to 1, both ends included.
  return static_cast<float>(n & 0xffffu) / 65535.0f;
}

// Eases in and out: flat at 0 and 1, and 0.5 at the midpoint.
float smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

// Starts at 0 and ends at 1 but overshoots on the way, to about 1.10 near u = 0.58, which gives
// the pop its spring.
float out_back(float u) {
  u = std::clamp(u, 0.0f, 1.0f) - 1.0f;
  return 1.0f + u * u * (2.7f * u + 1.7f);
}

// The wallet the coins fly to: the one drawn on top; the top left corner without one.
glm::vec2 wallet_point(Currency c, WalletShow** show) {
  *show = nullptr;
  glm::vec2 at(80, 40);
  eng::UiSystem* ui = eng::UiSystem::current();
  if (!ui) return at;
  int best = -1;
  for (WalletShow* w : wallets().shows) {
    if (w->currency != static_cast<int>(c) || !w->is_live()) continue;
    const eng::UiItem* it = ui->item_of(w->object_id());
    // Equal canvas orders pass this test, so among wallets on the same level the last one enabled
    // wins.
    if (!it || it->world_space || it->canvas_order < best) continue;
    best = it->canvas_order;
    // The chip's icon stands at its left end: the coins land on it.
    at = {it->rect.x + it->rect.h * 0.5f, it->rect.y + it->rect.h * 0.5f};
    *show = w;
  }
  return at;
}

}  // namespace

void fly_coins(glm::vec2 from, float amount, Currency c) {
  // The negated comparison rejects NaN as well as zero and negative amounts; isfinite then stops
  // infinity, which would never leave the tally.
  if (!(amount > 0) || !std::isfinite(amount)) return;
  play_sound(c == Currency::ruby ? "coin" : "coins", 0.8f);
  // Without a live CoinFlights nothing is added to the tally, so the wallet text shows the new
  // total at once.
  if (CoinFlights* f = live_flights()) f->launch(from, amount, c);
}

void fly_coins_from(const eng::Object* source, float amount, Currency c) {
  glm::vec2 from(0, 0);
  eng::UiSystem* ui = eng::UiSystem::current();
  // The middle of the screen is the fallback when the source is null or can't be placed.
  if (ui) from = glm::vec2(ui->screen_size()) * 0.5f;
  const eng::UiItem* it = source && ui ? ui->item_of(source->id()) : nullptr;
  if (it && !it->world_space) {
    from = it->rect.centre();
  } else if (source && ui) {
    // On a canvas in the 3D scene (a house's button): where the camera shows it.
    if (eng::CameraView* cam = eng::CameraView::main()) {
      glm::vec3 p = eng::world_to_screen(cam->camera(), source->world_position(),
                                         glm::vec2(ui->screen_size()));
      // A point behind the camera also projects to screen coordinates, so only a positive depth is
      // accepted.
      if (p.z > 0) from = glm::vec2(p);
    }
  }
  fly_coins(from, amount, c);
}

bool wallet_screen_point(Currency c, glm::vec2* at) {
  WalletShow* show = nullptr;
  *at = wallet_point(c, &show);
  return show != nullptr;
}

void count_up(float amount, float seconds, Currency c) {
  if (!(amount > 0) || !std::isfinite(amount) || !live_flights()) return;
  Wallets& w = wallets();
  w.counting[slot(c)] += amount;
  // The rate covers the whole remainder, not just the new amount: 50 left plus 100 over 2 seconds
  // makes 150 at 75 per second. The floor of 0.05 avoids dividing by zero.
  w.rate[slot(c)] = w.counting[slot(c)] / std::max(seconds, 0.05f);
}

float wallet_in_flight(Currency c) {
  const Wallets& w = wallets();
  return w.in_flight[slot(c)] + w.counting[slot(c)];
}

float shown_wallet(Currency c) {
  return wallet_of(c) - wallet_in_flight(c);
}

int coins_in_flight() {
  CoinFlights* f = wallets().flights;
  return f ? f->in_air() : 0;
}

void reset_coin_flights() {
  Wallets& w = wallets();
  w.in_flight = {0, 0};
  w.counting = {0, 0};
  w.rate = {0, 0};
}

// ---- the wallet on screen ----------------------------------------------------------------

void WalletShow::on_enable() {
  auto& v = wallets().shows;
  // Guards against a second entry.
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void WalletShow::on_disable() {
  std::erase(wallets().shows, this);
}

void WalletShow::on_destroy() {
  // The list holds raw pointers, so a destroyed wallet must not stay in it; erasing one already
  // removed does nothing.
  std::erase(wallets().shows, this);
}

void WalletShow::bump() {
  // Sets the swell rather than adding to it, so coins landing close together restart it and never
  // grow the chip further.
  swell_ = 1.0f;
  swelling_ = true;
}

void WalletShow::on_frame() {
  if (!swelling_) return;
  // Falls from 1 to 0 in 0.2 seconds, taking the scale from 1.16 back to 1. The clamp to 0 makes
  // the last frame set exactly 1.
  swell_ = std::max(0.0f, swell_ - world().time().unscaled_delta() * 5.0f);
  float s = 1.0f + 0.16f * std::sin(swell_ * 3.14159265f * 0.5f);
  object().set_local_scale({s, s, 1});
  if (swell_ <= 0.0f) swelling_ = false;
}

void WalletShow::describe(eng::TypeBuilder<WalletShow>& t) {
  t.field("currency", &WalletShow::currency);
}
ENG_COMPONENT(WalletShow);

// ---- the coins in the air ----------------------------------------------------------------

eng::Object* CoinFlights::take_image(Currency c) {
  eng::Object* o = nullptr;
  // References whose object is gone give null and are dropped until a usable image turns up.
  while (!o && !spare_.empty()) {
    o = spare_.back().get();
    spare_.pop_back();
  }
  if (!o) {
    o = world().create("coin", &object());
    auto* rt = o->add<eng::RectTransform>();
    rt->size = {coin_size, coin_size};
    auto* img = o->add<eng::Image>();
    // Coins pass over buttons and must not catch the pointer.
    img->raycast_target = false;
  }
  if (auto* img = o->get<eng::Image>())
    img->sprite.name = c == Currency::ruby ? ruby_sprite : coin_sprite;
  // A reused image still stands where it last landed; zero scale hides it until on_frame places
  // it.
  o->set_local_scale(glm::vec3(0.0f));
  o->set_active(true);
  return o;
}

void CoinFlights::launch(glm::vec2 from, float amount, Currency c) {
  // More coins for more money, within bounds: a handful for a small sum, a shower for a big one.
  int n =
      std::clamp(static_cast<int>(3.0f + 2.0f * std::log10(std::max(amount, 1.0f))), 4, kMostCoins);
  const int room = kMostCoins * 3 - static_cast<int>(coins_.size());
  // An amount of 100 gives 3 + 2 * 2 = 7 coins, while 1 gives 3, raised to 4. With 36 or more in
  // the air one coin still flies, because some coin has to carry the amount off the tally.
  n = std::max(1, std::min(n, room));
  wallets().in_flight[slot(c)] += amount;
  eng::UiSystem* ui = eng::UiSystem::current();
  const float px = ui ? std::max(1.0f, ui->screen_size().y / 720.0f) : 1.0f;
  // Kept between launches so that successive flights scatter differently; each coin uses two
  // values.
  static uint32_t seed = 0;
  for (int i = 0; i < n; ++i) {
    Coin coin;
    coin.image = eng::ObjRef(take_image(c));
    coin.from = from;
    float a = scatter_value(++seed) * 6.2831853f, r = (30.0f + 60.0f * scatter_value(++seed)) * px;
    coin.scatter = glm::vec2(std::cos(a), std::sin(a)) * r;
    // The third coin starts after 0.10 seconds and lands 0.73 later, at 0.83.
    coin.delay = kBetween * static_cast<float>(i);
    coin.share = amount / static_cast<float>(n);
    coin.currency = c;
    coin.landing = i;
    coins_.push_back(coin);
  }
}

void CoinFlights::on_frame() {
  const float dt = world().time().unscaled_delta();
  Wallets& w = wallets();
  // Runs before the early return below, since a count has to go on with no coins in the air.
  for (size_t k = 0; k < 2; ++k)
    if (w.counting[k] > 0) w.counting[k] = std::max(0.0f, w.counting[k] - w.rate[k] * dt);
  if (coins_.empty()) return;
  eng::UiSystem* ui = eng::UiSystem::current();
  const eng::UiItem* canvas = ui ? ui->item_of(object_id()) : nullptr;
  const float scale = canvas && canvas->scale > 0 ? canvas->scale : 1.0f;
  const glm::vec2 half = ui ? glm::vec2(ui->screen_size()) * 0.5f : glm::vec2(640, 360);
  std::array<WalletShow*, 2> shows{};
  // Looked up each frame, so coins follow a wallet that moves or is replaced by one on a higher
  // canvas.
  std::array<glm::vec2, 2> targets{wallet_point(Currency::money, &shows[0]),
                                   wallet_point(Currency::ruby, &shows[1])};
  size_t keep = 0;
  for (size_t i = 0; i < coins_.size(); ++i) {
    Coin& c = coins_[i];
    c.t += dt;
    eng::Object* o = c.image.get();
    const float u = c.t - c.delay;
    const size_t s = slot(c.currency);
    // A coin whose image was destroyed counts as landed; otherwise its share would be held back
    // from the wallet text.
    if (u >= kRise + kFlight || !o) {
      // Landed: the wallet counts the coin's share and swells.
      w.in_flight[s] = std::max(0.0f, w.in_flight[s] - c.share);
      if (shows[s]) shows[s]->bump();
      if (c.landing % 2 == 0)
        play_sound("coin", 0.35f, 1.0f + 0.04f * static_cast<float>(c.landing));
      if (o) {
        o->set_active(false);
        spare_.push_back(c.image);
      }
      continue;
    }
    glm::vec2 p = c.from;
    float size = 0.0f;
    if (u > 0) {
      const glm::vec2 out = c.from + c.scatter;
      if (u < kRise) {
        p = c.from + c.scatter * out_back(u / kRise);
        size = 1.15f * smooth(u / kRise);
      } else {
        // An arc that bows upwards on its way to the wallet, quickening as it goes.
        float f = (u - kRise) / kFlight;
        float e = f * f * (2.0f - f);
        glm::vec2 to = targets[s];
        glm::vec2 bend = (out + to) * 0.5f + glm::vec2(0, -120.0f * scale);
        // A quadratic curve from out to the wallet. The rise ends exactly at out with size 1.15,
        // so position and size carry on without a jump.
        p = (1 - e) * (1 - e) * out + 2 * (1 - e) * e * bend + e * e * to;
        size = 1.15f - 0.45f * f;
      }
    }
    // From window pixels, y down from the top left, to canvas units, y up from the centre: at 1280
    // by 720 and scale 1, (80, 40) becomes (-560, 320).
    o->set_local_position({(p.x - half.x) / scale, (half.y - p.y) / scale, 0});
    o->set_local_scale({size, size, 1});
    // Coins still flying move down over the landed ones, keeping their order; keep never passes i,
    // so no unread coin is overwritten.
    coins_[keep++] = c;
  }
  coins_.resize(keep);
  bool money_left = false, ruby_left = false;
  for (const Coin& c : coins_) (c.currency == Currency::ruby ? ruby_left : money_left) = true;
  // Shares such as amount / 7 don't add up exactly; clearing the tally after the last coin makes
  // the wallet text agree with the wallet.
  if (!money_left) w.in_flight[0] = 0;
  if (!ruby_left) w.in_flight[1] = 0;
}

void CoinFlights::on_wake() {
  wallets().flights = this;
}

void CoinFlights::on_destroy() {
  // Another instance may have registered since, and its pointer must stay.
  if (wallets().flights == this) wallets().flights = nullptr;
  wallets().in_flight = {0, 0};
}

void CoinFlights::describe(eng::TypeBuilder<CoinFlights>& t) {
  t.field("coin_sprite", &CoinFlights::coin_sprite)
      .field("ruby_sprite", &CoinFlights::ruby_sprite)
      .field("coin_size", &CoinFlights::coin_size);
}
ENG_COMPONENT(CoinFlights);

}  // namespace hv
