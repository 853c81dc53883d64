/*
 * Sells house kinds for money or ruby and puts the bought one on a plot. The plot is found by the
 * object name in the static curr_plant_name, so that name has to be set before a purchase. Both
 * buy buttons lead to buy, which checks the kind, the wallet and the plot, fills in the plot's
 * HouseController, closes the window, then charges and saves. Prices are written once at the
 * start, while names and the caption follow the language in each frame. But_Shop leads on to the
 * material shop on the same object.
 */
#include "town/house_shop_controller.h"

#include "core/content.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"
#include "town/resource_shop_controller.h"
#include "town/town_support.h"

namespace hv {

// Holds an object name of the form "Place_" plus a number. When it matches no plot, buy logs the
// name and takes nothing.
std::string HouseShopController::curr_plant_name;

namespace {
// Writes a label only when its text differs, so on_frame can call this in each frame. An index
// past the list or an empty reference is skipped.
void put(const std::vector<eng::Ref<eng::Text>>& v, size_t i, const std::string& s) {
  if (i < v.size())
    if (eng::Text* t = v[i].get(); t && t->text != s) t->set(s);
}
}  // namespace

// Prices and earnings are put up once. Each list is checked against its own length, so a short
// list leaves the remaining labels as the scene set them.
void HouseShopController::on_start() {
  for (size_t k = 0; k < houses.size(); ++k) {
    if (k < house_money_price.size())
      put(t_house_money_price, k, format_general(house_money_price[k]));
    if (k < house_ruby_price.size())
      put(t_house_ruby_price, k, format_general(house_ruby_price[k]));
    if (k < house_revenue.size()) put(t_house_revenue, k, format_general(house_revenue[k]));
  }
}

// Runs in each frame, so a change of language reaches the open window without any signal.
void HouseShopController::on_frame() {
  const Localisation* loc = game_component<Localisation>();
  if (!loc) return;
  // Each kind's name by the text key of its row of data/house_kinds.json.
  for (const HouseKindInfo& h : content().house_kinds)
    if (const std::string* name = loc->curr_text(h.text_key))
      put(t_house_name, static_cast<size_t>(h.index), *name);
  if (eng::Text* t = t_shop.get(); t && t->text != loc->curr_shop) t->set(loc->curr_shop);
}

// A kind has to be a valid index in both price and houses, as both are read with it. wallet refers
// to the shared balance itself, so the subtraction below changes what the rest of the game sees.
void HouseShopController::buy(int kind, float& wallet, const std::vector<float>& price) {
  if (kind < 0 || kind >= static_cast<int>(price.size()) ||
      kind >= static_cast<int>(houses.size())) {
    eng::log("HouseShopController: no house kind " + std::to_string(kind));
    return;
  }
  float cost = price[static_cast<size_t>(kind)];
  // Equal is enough: 500 in the wallet buys a house at 500 and leaves 0. With less, the window
  // simply stays open.
  if (wallet < cost) return;
  eng::Object* plot = world().find(curr_plant_name);
  HouseController* h = plot ? plot->get<HouseController>() : nullptr;
  if (!h) {
    eng::log("HouseShopController: no plot named \"" + curr_plant_name + "\"");
    return;
  }
  // The kind, template and earning rate are all set before Builder and NeedResourceGenerate are
  // called on the plot.
  h->buying_house_id = kind;
  h->house_buying = true;
  h->builder_lvl = 1;
  h->house_obj = houses[static_cast<size_t>(kind)];
  // The plot earns what its kind earns: the rate stored by the draw below is the kind's.
  if (kind < static_cast<int>(h->revenue_economic.size()))
    h->revenue_in_sec = h->revenue_economic[static_cast<size_t>(kind)];
  h->Builder();
  h->NeedResourceGenerate();
  if (auto* t = game_component<PopUpTween>())
    t->PopUp_Closed(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get(),
                    pop_up_buy_houses.get());
  HouseController::pop_up_open = false;
  CameraPan::scroll_accept = true;
  // Charged only after every early return has been passed, so a refused purchase costs nothing.
  wallet -= cost;
  play_sound("buy");
  // The price is stored in the frame the house is: a crash never keeps one without the other.
  if (auto* g = game_component<GameController>()) g->Save();
}

// house_id is here the index of a house kind, not the number of a plot.
void HouseShopController::But_BuyHouse_Money(int house_id) {
  buy(house_id, GameController::money, house_money_price);
}

void HouseShopController::But_BuyHouse_Ruby(int house_id) {
  buy(house_id, GameController::ruby, house_ruby_price);
}

// Swaps the house window for the material shop. The plot comes from
// ResourceShopController::house_id, not from curr_plant_name.
void HouseShopController::But_Shop() {
  show(pop_up_house_build, false);
  show(pop_up_buy_res, true);
  // Shown bare, the shop's panel would stand off screen with nothing on sale: it opens on
  // the first material the house of the open window still lacks.
  auto* shop = object().get<ResourceShopController>();
  if (!shop) return;
  eng::Object* o = world().find("Place_" + std::to_string(ResourceShopController::house_id));
  const HouseController* h = o ? o->get<HouseController>() : nullptr;
  // -1 stands both for a plot that was not found and for one with no row to offer; either way the
  // shop opens on the choice of material.
  const int row = h ? h->first_missing_row() : -1;
  if (row >= 0)
    shop->Settings(row);
  else
    shop->ShowChooseMaterial();
}

// Leaves without buying, but restores the same state as a purchase: no window counted as open and
// the town free to scroll.
void HouseShopController::But_Close_PopUp() {
  HouseController::pop_up_open = false;
  if (auto* t = game_component<PopUpTween>())
    t->PopUp_Closed(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get(),
                    pop_up_buy_houses.get());
  CameraPan::scroll_accept = true;
}

void HouseShopController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  // One index selects the template, both prices and the earnings, so the four lists have to be
  // equally long.
  size_t n = houses.size();
  if (house_money_price.size() != n || house_ruby_price.size() != n || house_revenue.size() != n)
    problems.push_back({"houses", "houses and the three price lists need one entry per kind"});
  // Extra labels are accepted; only too few are reported.
  if (t_house_name.size() < content().house_kinds.size())
    problems.push_back({"t_house_name", "needs a label per house kind (" +
                                            std::to_string(content().house_kinds.size()) + ")"});
  for (size_t k = 0; k < n; ++k)
    if (!houses[k])
      problems.push_back({"houses", "entry " + std::to_string(k) + " names no template"});
}

void HouseShopController::describe(eng::TypeBuilder<HouseShopController>& t) {
  using S = HouseShopController;
  // curr_plant_name is static and so is registered with shared, unlike the fields of the
  // component.
  t.shared("curr_plant_name", &S::curr_plant_name)
      .field("houses", &S::houses)
      .field("house_money_price", &S::house_money_price)
      .field("house_ruby_price", &S::house_ruby_price)
      .field("house_revenue", &S::house_revenue)
      .field("pop_up_buy_houses", &S::pop_up_buy_houses)
      .field("pop_up_buy_res", &S::pop_up_buy_res)
      .field("pop_up_house_build", &S::pop_up_house_build)
      .field("ui_buy_plant_from_anim", &S::ui_buy_plant_from_anim)
      .field("ui_fade_buy_plant_popup", &S::ui_fade_buy_plant_popup)
      .field("t_house_money_price", &S::t_house_money_price)
      .field("t_house_ruby_price", &S::t_house_ruby_price)
      .field("t_house_revenue", &S::t_house_revenue)
      .field("t_house_name", &S::t_house_name)
      .field("t_shop", &S::t_shop)
      .op("But_BuyHouse_Money", &S::But_BuyHouse_Money)
      .op("But_BuyHouse_Ruby", &S::But_BuyHouse_Ruby)
      .op("But_Shop", &S::But_Shop)
      .op("But_Close_PopUp", &S::But_Close_PopUp);
}
ENG_COMPONENT(HouseShopController);

}  // namespace hv
