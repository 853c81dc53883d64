#pragma once
// Money you can see arrive: coins fly from where they were earned to the wallet on screen,
// and the wallet counts up as they land. The wallet itself (GameController's) changes at
// once, as every rule of the game expects; only what the wallet texts show lags behind,
// by the amount still on its way.
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

enum class Currency { money = 0, ruby = 1 };

// Coins for `amount` fly from a window point (pixels, origin top-left) to the wallet; the
// wallet shows `amount` less until they have landed. Nothing flies without `CoinFlights`
// (the amount then shows at once).
void fly_coins(glm::vec2 from, float amount, Currency c = Currency::money);
// The same from a UI object of the screen, or from an object of the 3D scene (its place on
// the screen through the main camera).
void fly_coins_from(const eng::Object* source, float amount, Currency c = Currency::money);
// Where the wallet drawn on top stands in the window (pixels, origin top-left); false
// (and the top left corner) when no wallet is on screen.
bool wallet_screen_point(Currency c, glm::vec2* at);
// The wallet counts up to an amount already added, over `seconds`, with no coins.
void count_up(float amount, float seconds, Currency c = Currency::money);
// What a wallet text shows: the wallet less what is still on its way.
float shown_wallet(Currency c);
// The amount still on its way.
float wallet_in_flight(Currency c);
// Coins in the air now.
int coins_in_flight();
// Drops every flight at once (a new game in the process).
void reset_coin_flights();

// Marks a wallet on screen (the chip that holds its number): coins fly to the one drawn on
// top, and it swells a little as each lands.
class WalletShow : public eng::Component {
 public:
  int currency = 0;  // Currency

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void on_frame() override;
  // A coin landed on it.
  void bump();
  static void describe(eng::TypeBuilder<WalletShow>& t);

 private:
  float swell_ = 0.0f;
  bool swelling_ = false;
};

// On a full-screen canvas of the persistent object: the coins in the air.
class CoinFlights : public eng::Component {
 public:
  static constexpr float kRise = 0.18f;     // a coin pops out of its source
  static constexpr float kFlight = 0.55f;   // then flies to the wallet
  static constexpr float kBetween = 0.05f;  // coins leave one after another
  static constexpr int kMostCoins = 12;

  std::string coin_sprite = "coin";
  std::string ruby_sprite = "ruby";
  float coin_size = 56.0f;  // canvas units

  void launch(glm::vec2 from, float amount, Currency c);
  int in_air() const { return static_cast<int>(coins_.size()); }
  void on_wake() override;
  void on_frame() override;
  void on_destroy() override;
  static void describe(eng::TypeBuilder<CoinFlights>& t);

 private:
  struct Coin {
    eng::ObjRef image;
    glm::vec2 from{0}, scatter{0};
    float t = 0, delay = 0;
    float share = 0;
    Currency currency = Currency::money;
    int landing = 0;  // its place in its flight, for the rising pitch of the landings
  };
  eng::Object* take_image(Currency c);
  std::vector<Coin> coins_;
  std::vector<eng::ObjRef> spare_;
};

}  // namespace hv
