/*
 * Sells materials for the houses of the town and sends the load off by truck. Settings opens the
 * window on one requirement row of the plot in house_id; ShowChooseMaterial opens it with no
 * material and with chips for what the houses lack. After Settings, plus and minus move
 * curr_res_count, from which show_totals derives sums and weight. Paying, or the reward for a
 * video, ends in send_delivery, which copies the choice into static fields of CargoController and
 * leaves for a road. house_id is static and has to name the plot before Settings or a delivery.
 */
#include "town/resource_shop_controller.h"

#include <algorithm>

#include "core/ads_controller.h"
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/ports.h"
#include "core/reach.h"
#include "core/resource_catalogue.h"
#include "core/scene_change.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"
#include "town/town_support.h"

namespace hv {

// Number of the plot being supplied; 4 stands for the object "Place_4".
int32_t ResourceShopController::house_id = 0;

namespace {
// How far to the side a window stands when slid away, in local units: the shop waits at +1800, the
// windows it replaces go to -1800, and 0 is in place.
constexpr float kSlide = 1800.0f;
constexpr float kSlideTime = 0.9f;

void set_text(const eng::Ref<eng::Text>& r, const std::string& s) {
  if (eng::Text* t = r.get()) t->set(s);
}
void pressable(const eng::Ref<eng::Button>& r, bool on) {
  if (eng::Button* b = r.get()) b->interactable = on;
}
// Gives back an empty handle when there is no object to move, so a caller waiting for the end has
// to test running() first, as But_Close_PopUp does.
eng::TweenHandle slide_x(const eng::ObjRef& r, float x) {
  if (eng::Object* o = r.get()) return eng::tween_local_x(*o, x, kSlideTime, eng::Ease::ExpoOut);
  return {};
}
// A window sliding away lets the pointer through to what is under it.
void listens(const eng::ObjRef& window, bool on) {
  if (eng::Object* o = window.get())
    if (auto* g = o->get<eng::CanvasGroup>()) g->blocks_pointer = on;
}
// Null both when no such object stands in the scene and when it carries no HouseController.
HouseController* plot_of(int32_t id) {
  eng::Object* o = eng::world().find("Place_" + std::to_string(id));
  return o ? o->get<HouseController>() : nullptr;
}

// The free delivery of a watched video, if the shop is still there.
[[maybe_unused]] const bool kRewardRegistered =
    (register_reward("free_resource",
                     [] {
                       // Registration runs while statics are initialised, before any shop exists,
                       // so the lambda captures nothing and finds the shop by object name when
                       // called.
                       if (auto* shop = reach<ResourceShopController>(
                               "SceneController", "reward for a screen that is gone"))
                         shop->Give_Reward_Resources();
                     }),
     true);
}  // namespace

// Without a CarCharasteristic component this is 0, and any load with a weight counts as too heavy.
float ResourceShopController::capacity() {
  const CarCharasteristic* c = game_component<CarCharasteristic>();
  return c ? c->carrying_of(GameController::active_car_id) : 0.0f;
}

// Weight of a single unit of the current material; callers multiply it by the count.
float ResourceShopController::tonn() const {
  const CargoController* c = game_component<CargoController>();
  return c ? c->tonn_of(curr_res_id) : 0.0f;
}

// Unit price of the current material from either price list, or 0 when the list has no entry at
// that index.
float ResourceShopController::price_of(const std::vector<float>& list) const {
  return curr_res_id >= 0 && curr_res_id < static_cast<int>(list.size())
             ? list[static_cast<size_t>(curr_res_id)]
             : 0.0f;
}

// The buy buttons follow the count in each frame, so methods that change curr_res_count need not
// switch them. The caption is compared first and set only after a change of language.
void ResourceShopController::on_frame() {
  bool some = curr_res_count > 0;
  pressable(but_buy_money, some);
  pressable(but_buy_ruby, some);
  if (const Localisation* loc = game_component<Localisation>())
    if (eng::Text* t = t_resource.get(); t && t->text != loc->curr_resources)
      t->set(loc->curr_resources);
}

// Slides the shop in and fills it from requirement row id of the plot in house_id. The row's name
// gives the label, its code gives icon, prices and limit, and the count starts again at 0.
void ResourceShopController::Settings(int id) {
  show(pop_up_res_shop, true);
  show(choose_block, false);
  listens(pop_up_res_shop, true);
  // Placed at the far side first, so that each opening plays the full slide from 1800 to 0
  // wherever the last one left the window.
  if (eng::Object* o = curr_pop_up_from_anim.get()) {
    glm::vec3 p = o->local_position();
    o->set_local_position({kSlide, p.y, p.z});
  }
  // Both windows are moved, so the shop need not know which of them it was opened from;
  // But_Close_PopUp brings both back to 0.
  slide_x(ui_buy_plant_from_anim, -kSlide);
  slide_x(ui_buy_plant_upg_from_anim, -kSlide);
  slide_x(curr_pop_up_from_anim, 0);
  HouseController* h = plot_of(house_id);
  if (!h) {
    eng::log("ResourceShopController: no plot \"Place_" + std::to_string(house_id) + "\"");
    return;
  }
  // The name and the code are read at the same position, so id has to lie inside both lists.
  if (id < 0 || id >= static_cast<int>(h->need_res_name.size()) ||
      id >= static_cast<int>(h->need_res_id.size())) {
    eng::log("ResourceShopController: Place_" + std::to_string(house_id) +
             " has no requirement row " + std::to_string(id));
    return;
  }
  const std::string& name = h->need_res_name[static_cast<size_t>(id)];
  const std::string& code = h->need_res_id[static_cast<size_t>(id)];
  const Localisation* loc = game_component<Localisation>();
  // The name key itself is shown when no display text is found for it.
  const std::string* shown = loc ? resource_display_text(*loc, name) : nullptr;
  set_text(t_res_name, shown ? *shown : name);
  // The code is turned into the index shared by icons, prices, weights and limits. This comes
  // before the price labels, as price_of reads curr_res_id.
  int index = resource_index_of(code);
  if (index >= 0) {
    curr_res_id = index;
    if (eng::Image* img = img_res.get(); img && index < static_cast<int>(spr_res.size()))
      img->sprite = spr_res[static_cast<size_t>(index)];
    const CargoController* cargo = game_component<CargoController>();
    curr_res_max = cargo ? cargo->limit_of(index) : 0;
  }
  active_res_id = code;
  curr_res_count = 0;
  set_text(t_curr_res_count, "0");
  set_text(t_money_price, format_general(price_of(res_money_price)));
  set_text(t_ruby_price, format_general(price_of(res_ruby_price)));
  set_text(t_final_money_price, "0");
  set_text(t_final_ruby_price, "0");
  set_text(t_tonn, "0T/" + format_general(capacity()) + "T");
  // The count starts at its lowest value, so only plus can be pressed.
  pressable(but_minus, false);
  pressable(but_plus, true);
}

// Opens the shop before a material is chosen. Plus and minus are both off, so the count stays 0
// and on_frame keeps the buy buttons off until Settings picks a material.
void ResourceShopController::ShowChooseMaterial() {
  show(pop_up_res_shop, true);
  listens(pop_up_res_shop, true);
  if (eng::Object* o = curr_pop_up_from_anim.get()) {
    glm::vec3 p = o->local_position();
    o->set_local_position({kSlide, p.y, p.z});
  }
  slide_x(curr_pop_up_from_anim, 0);
  // No house window stands behind a shop opened this way: its close leaves the town in front.
  HouseController::pop_up_open = false;
  // Nothing of an earlier opening stays: no material, no count, nothing to buy.
  active_res_id.clear();
  curr_res_count = 0;
  curr_res_max = 0;
  const Localisation* loc = game_component<Localisation>();
  set_text(t_res_name, loc ? loc->curr_choose_material : std::string());
  if (eng::Image* img = img_res.get()) img->sprite = eng::SpriteRef{"house"};
  set_text(t_curr_res_count, "0");
  set_text(t_money_price, "0");
  set_text(t_ruby_price, "0");
  set_text(t_final_money_price, "0");
  set_text(t_final_ruby_price, "0");
  set_text(t_tonn, "0T/" + format_general(capacity()) + "T");
  pressable(but_minus, false);
  pressable(but_plus, false);
  show_chips();
}

// Rebuilds the chips from the rows still short of crates. chip_names_ and codes grow together, so
// entry k of each belongs to chip k, and two houses lacking the same material share one chip.
void ResourceShopController::show_chips() {
  // What the town's houses still lack, each material once, in the order of the plots.
  chip_names_.clear();
  std::vector<std::string> codes;
  for (const eng::ObjRef& ref : houses) {
    const eng::Object* o = ref.get();
    const HouseController* h = o ? o->get<HouseController>() : nullptr;
    // Plots that are not bought or not shown in the scene add nothing to the list.
    if (!h || !h->house_buying || !o->active_in_hierarchy()) continue;
    // rows() counts only rows that all requirement lists hold, so r is in range for the four lists
    // read here.
    for (int i = 0; i < h->rows(); ++i) {
      const size_t r = static_cast<size_t>(i);
      // A row with 5 of 5 crates is done and skipped; one with 4 of 5 is still offered.
      if (h->curr_res_count[r] >= h->need_res_count[r]) continue;
      if (std::find(chip_names_.begin(), chip_names_.end(), h->need_res_name[r]) !=
          chip_names_.end())
        continue;
      chip_names_.push_back(h->need_res_name[r]);
      codes.push_back(h->need_res_id[r]);
    }
  }
  // With more materials than chips the later plots' materials drop out. Both lists are cut alike
  // to keep their positions matched.
  if (chip_names_.size() > chips.size()) {
    chip_names_.resize(chips.size());
    codes.resize(chips.size());
  }
  const Localisation* loc = game_component<Localisation>();
  for (size_t k = 0; k < chips.size(); ++k) {
    eng::Image* img = chips[k].get();
    if (!img) continue;
    const bool used = k < chip_names_.size();
    // Hiding matters too: a chip used at an earlier opening would otherwise stay with its old
    // material.
    img->object().set_active(used);
    if (!used) continue;
    const int index = resource_index_of(codes[k]);
    if (index >= 0 && index < static_cast<int>(spr_res.size()))
      img->sprite = spr_res[static_cast<size_t>(index)];
    const std::string* shown = loc ? resource_display_text(*loc, chip_names_[k]) : nullptr;
    if (k < t_chips.size()) set_text(t_chips[k], shown ? *shown : chip_names_[k]);
  }
  // With nothing lacking anywhere, the shop says where materials are chosen.
  show(choose_block, !chip_names_.empty());
}

// The result is a reference, so the empty answer for k out of range is a static string. A
// reference to a chip's name holds only until show_chips rebuilds the list.
const std::string& ResourceShopController::chip_material(int k) const {
  static const std::string none;
  return k >= 0 && k < static_cast<int>(chip_names_.size()) ? chip_names_[static_cast<size_t>(k)]
                                                            : none;
}

// Derives every figure from curr_res_count. With a unit price of 120, a unit weight of 1.5 and a
// capacity of 10, a count of 3 shows a sum of 360 and a load of 4.5 against 10.
void ResourceShopController::show_totals() {
  float n = static_cast<float>(curr_res_count);
  set_text(t_curr_res_count, std::to_string(curr_res_count));
  set_text(t_final_money_price, format_general(price_of(res_money_price) * n));
  set_text(t_final_ruby_price, format_general(price_of(res_ruby_price) * n));
  set_text(t_tonn, format_general(tonn() * n) + "T/" + format_general(capacity()) + "T");
}

// Adds one unit, then looks one ahead to decide whether plus stays on. With units of 2 and a
// capacity of 7, a count of 2 leaves it on, since 3 units weigh 6; at 3 it goes off, since 4 would
// weigh 8. Reaching curr_res_max turns it off as well.
void ResourceShopController::But_Res_Plus(int) {
  ++curr_res_count;
  pressable(but_minus, true);
  show_totals();
  if (tonn() * static_cast<float>(curr_res_count + 1) > capacity() ||
      curr_res_count == curr_res_max)
    pressable(but_plus, false);
}

// Going from 1 to 0 also turns minus off, and at 0 nothing is subtracted, so the count never turns
// negative here. Plus comes back once the remaining load is below the capacity.
void ResourceShopController::But_Res_Minus(int) {
  if (curr_res_count == 1) {
    pressable(but_minus, false);
    curr_res_count = 0;
  } else if (curr_res_count >= 2) {
    --curr_res_count;
  }
  show_totals();
  if (tonn() * static_cast<float>(curr_res_count) < capacity()) pressable(but_plus, true);
}

// The one way out of the shop for paid and free loads. The choice goes into static fields because
// this component belongs to the town scene, which is being left; they have to be set before the
// road is loaded.
void ResourceShopController::send_delivery() {
  CargoController::load_res_name = active_res_id;
  CargoController::load_res_count = curr_res_count;
  CargoController::curr_res_count = curr_res_count;
  CargoController::house_id = house_id;
  HouseController* h = plot_of(house_id);
  // A finished house is shown at the road's end as its own model; a plot still being built, or not
  // found, as the building site.
  CargoController::house_obj = h && h->house_build ? h->house_obj : building_props;
  show(pop_up_loading, true);
  // A town without a road list sends the truck onto the first road.
  if (!road_choice().choose_and_load()) change_scene("Road_1", pop_up_loading.get());
}

// Pays in money: the balance is lowered and saved first, then the delivery is recorded with its
// price, and the truck leaves last. A balance equal to the total is enough.
void ResourceShopController::But_BuyRes_Money() {
  float total = price_of(res_money_price) * static_cast<float>(curr_res_count);
  if (GameController::money < total) return;
  GameController::money -= total;
  play_sound("buy");
  if (auto* g = game_component<GameController>()) g->Save();
  // The two sums are money and ruby, in that order; the currency not used is 0.
  CargoController::store_paid_delivery(total, 0.0f);
  CargoController::load_res_name = active_res_id;
  CargoController::load_res_count = curr_res_count;
  CargoController::curr_res_count = curr_res_count;
  // Finished houses keep earning while the truck is on the road.
  for (const eng::ObjRef& r : houses)
    if (eng::Object* o = r.get())
      if (auto* h = o->get<HouseController>(); h && h->house_build) h->SaveRevenue();
  send_delivery();
}

// The same steps paid in ruby, so the price goes into the second place of store_paid_delivery.
void ResourceShopController::But_BuyRes_Ruby() {
  float total = price_of(res_ruby_price) * static_cast<float>(curr_res_count);
  if (GameController::ruby < total) return;
  GameController::ruby -= total;
  play_sound("buy");
  if (auto* g = game_component<GameController>()) g->Save();
  CargoController::store_paid_delivery(0.0f, total);
  send_delivery();
}

// The placement is the name under which the reward handler is registered above, and it is stored
// before the video is asked for. No wallet is touched on this path.
void ResourceShopController::But_BuyRes_Reward() {
  eng::prefs().set_string("ads_placement", "free_resource");
  if (auto* ads = game_component<AdsController>()) ads->Play_Reward();
}

// Reached from the registered reward. It sends the material and count selected at that moment.
void ResourceShopController::Give_Reward_Resources() {
  if (auto* g = game_component<GameController>()) g->Save();
  send_delivery();
}

// Reverses the slides of Settings. Pointer input is let through at once, but the container is
// hidden only when the slide ends, or the window would vanish before moving out.
void ResourceShopController::But_Close_PopUp() {
  curr_res_count = 0;
  CameraPan::scroll_accept = true;
  listens(pop_up_res_shop, false);
  slide_x(curr_pop_up_from_anim, kSlide);
  slide_x(ui_buy_plant_from_anim, 0);
  // Copied so that the callback holds its own reference and does not depend on this component when
  // the slide ends.
  eng::ObjRef container = pop_up_res_shop;
  // All three slides start together and last equally long, so the end of this one serves for all.
  // If it is not running, the container is hidden at once.
  eng::TweenHandle last = slide_x(ui_buy_plant_upg_from_anim, 0);
  if (last.running())
    last.on_complete([container] { show(container, false); });
  else
    show(container, false);
  // Still set when the shop was opened over a house window: that window returns and scrolling,
  // allowed above, is stopped again. ShowChooseMaterial clears the flag, so closing then leaves
  // the town free to scroll.
  if (HouseController::pop_up_open) {
    show(pop_up_house_build, true);
    CameraPan::scroll_accept = false;
  }
}

void ResourceShopController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  // The material index is used directly in all three lists, so each needs exactly one entry per
  // material of the catalogue.
  const size_t n = static_cast<size_t>(resource_count());
  const std::string count = " (" + std::to_string(n) + ")";
  if (res_money_price.size() != n)
    problems.push_back({"res_money_price", "needs one price per material" + count});
  if (res_ruby_price.size() != n)
    problems.push_back({"res_ruby_price", "needs one price per material" + count});
  if (spr_res.size() != n) problems.push_back({"spr_res", "needs one icon per material" + count});
}

void ResourceShopController::describe(eng::TypeBuilder<ResourceShopController>& t) {
  using R = ResourceShopController;
  // house_id is static and registered with shared; the op entries make the button handlers
  // callable by name.
  t.shared("house_id", &R::house_id)
      .field("curr_res_id", &R::curr_res_id)
      .field("curr_res_max", &R::curr_res_max)
      .field("t_res_name", &R::t_res_name)
      .field("res_money_price", &R::res_money_price)
      .field("res_ruby_price", &R::res_ruby_price)
      .field("curr_res_count", &R::curr_res_count)
      .field("t_curr_res_count", &R::t_curr_res_count)
      .field("spr_res", &R::spr_res)
      .field("img_res", &R::img_res)
      .field("building_props", &R::building_props)
      .field("but_plus", &R::but_plus)
      .field("but_minus", &R::but_minus)
      .field("t_money_price", &R::t_money_price)
      .field("t_ruby_price", &R::t_ruby_price)
      .field("t_tonn", &R::t_tonn)
      .field("t_final_money_price", &R::t_final_money_price)
      .field("t_final_ruby_price", &R::t_final_ruby_price)
      .field("pop_up_res_shop", &R::pop_up_res_shop)
      .field("pop_up_house_build", &R::pop_up_house_build)
      .field("active_res_id", &R::active_res_id)
      .field("pop_up_loading", &R::pop_up_loading)
      .field("ui_buy_plant_from_anim", &R::ui_buy_plant_from_anim)
      .field("ui_buy_plant_upg_from_anim", &R::ui_buy_plant_upg_from_anim)
      .field("curr_pop_up_from_anim", &R::curr_pop_up_from_anim)
      .field("but_buy_money", &R::but_buy_money)
      .field("but_buy_ruby", &R::but_buy_ruby)
      .op("ShowChooseMaterial", &R::ShowChooseMaterial)
      .field("houses", &R::houses)
      .field("t_resource", &R::t_resource)
      .field("choose_block", &R::choose_block)
      .field("chips", &R::chips)
      .field("t_chips", &R::t_chips)
      .op("Give_Reward_Resources", &R::Give_Reward_Resources)
      .op("Settings", &R::Settings)
      .op("But_Res_Plus", &R::But_Res_Plus)
      .op("But_Res_Minus", &R::But_Res_Minus)
      .op("But_BuyRes_Money", &R::But_BuyRes_Money)
      .op("But_BuyRes_Ruby", &R::But_BuyRes_Ruby)
      .op("But_BuyRes_Reward", &R::But_BuyRes_Reward)
      .op("But_Close_PopUp", &R::But_Close_PopUp);
}
ENG_COMPONENT(ResourceShopController);

}  // namespace hv
