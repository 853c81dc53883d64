/*
 * Runs one building plot in the town, from an empty site through construction to an earning,
 * upgradable house. on_wake restores the stored record and, for a house that stands, starts the
 * one-second earning loop. Requirements are rows spread over five parallel lists;
 * CheckHouseBuilding compares delivered with needed counts and either starts the construction
 * animation or raises the level, and both lead to a fresh draw of requirements. The preference
 * store is the shared state that ties these steps together, so Load and Save must agree on each
 * key. The window methods only present this state, apart from trimming surplus deliveries.
 */
#include "town/house_controller.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "core/cargo_controller.h"
#include "core/coin_flight.h"
#include "core/content.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "core/pop_up_tween.h"
#include "core/ports.h"
#include "core/resource_catalogue.h"
#include "core/time_stamp.h"
#include "engine/platform/log.h"
#include "engine/platform/numbers.h"
#include "engine/platform/random.h"
#include "engine/render/scene_views.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "town/camera_pan.h"
#include "town/house_build_controller.h"
#include "town/house_shop_controller.h"
#include "town/resource_shop_controller.h"
#include "town/town_support.h"

namespace hv {

bool HouseController::pop_up_open = false;

namespace {
// Requirements of a newly bought house, by kind.
int building_requirements(int kind) {
  // The result is also the number of rows the construction face must hold, at most 5. Kinds
  // outside 0 to 12 give -1, which NeedResourceGenerate takes as a sign to draw nothing.
  if (kind == 0) return 2;
  if (kind >= 1 && kind <= 3) return 3;
  if (kind == 4 || kind == 5) return 4;
  if (kind >= 6 && kind <= 12) return 5;
  return -1;
}
// More stored rows than any window shows is a broken record, not a house.
constexpr int kMaxStoredRows = 64;
// The most crates one requirement asks for, whatever the level.
constexpr float kMostCrates = 1.0e6f;
// Caps the exponent in crate_count: from level 65 upwards the growth factor stays at 64 steps.
constexpr int kMostLevelSteps = 64;

// This helper and the ones below skip a reference that resolves to null, so a plot whose scene
// leaves out a bar, label or canvas still runs.
void set_fill(const eng::Ref<eng::Image>& r, float f) {
  if (eng::Image* i = r.get()) i->fill = f;
}
// Adds without clamping; the caller keeps the bar in range. Revenue adds 0.1 nine times, reaching
// about 0.9, and then resets it.
void add_fill(const eng::Ref<eng::Image>& r, float f) {
  if (eng::Image* i = r.get()) i->fill += f;
}
void set_text(const eng::Ref<eng::Text>& r, std::string s) {
  if (eng::Text* t = r.get()) t->set(std::move(s));
}
void set_scale(const eng::ObjRef& r, float s) {
  if (eng::Object* o = r.get()) o->set_local_scale(glm::vec3(s));
}
void tween_scale_to(const eng::ObjRef& r, float s, float seconds) {
  if (eng::Object* o = r.get()) eng::tween_scale(*o, glm::vec3(s), seconds);
}
void tween_camera_size(float size, float seconds) {
  if (eng::CameraView* cam = main_camera_view()) eng::tween_orthographic_size(*cam, size, seconds);
}
void place_camera(const glm::vec3& p) {
  if (eng::CameraView* cam = main_camera_view()) cam->object().set_world_position(p);
}
// A bar's fill from summed counts; a total of 0 counts as complete.
float progress(float have, float need) {
  // The test also keeps a house without requirements from dividing by zero. With 15 delivered of
  // 20 the bar stands at 0.75.
  return need > 0 ? have / need : 1.0f;
}
}  // namespace

// Each step is a quarter turn starting from 45 degrees. The return after the switch covers a
// stored number that matches no enumerator.
float house_vision_degrees(House_Vision v) {
  switch (v) {
    case House_Vision::Right_1:
      return 45.0f;
    case House_Vision::Right_2:
      return 135.0f;
    case House_Vision::Right_3:
      return 225.0f;
    case House_Vision::Right_4:
      return 315.0f;
  }
  return 45.0f;
}

// Turns about the vertical axis only. on_wake and HouseConstructAnim both use it, so a restored
// house faces the same way as it did when it was built.
glm::quat HouseController::vision_rotation() const {
  return glm::angleAxis(glm::radians(house_vision_degrees(house_vision)), glm::vec3(0, 1, 0));
}

// House 3 with the field "builder_lvl" gives "house_3_builder_lvl". Two values do not follow this
// pattern, the earnings ("house_3revenue") and the level ("3house_lvl"); their spelling has to
// stay as it is for existing records to be found.
std::string HouseController::key(std::string_view field) const {
  return "house_" + std::to_string(house_id) + "_" + std::string(field);
}

// Counts the rows that are complete in all five lists, so callers can index each list up to this
// number without further checks. With all_need_res at 3 but only two entries in res_id the answer
// is 2; a negative all_need_res gives 0.
int HouseController::rows() const {
  size_t n = std::min({need_res_name.size(), need_res_id.size(), need_res_count.size(),
                       curr_res_count.size(), res_id.size()});
  return std::max(0, std::min(all_need_res, static_cast<int>(n)));
}

// Finds the first row of this material that still lacks deliveries; an empty material matches any
// row. If the material is listed but already filled, its first row is returned instead, and -1
// means it is not listed. With an empty material, -1 means that nothing is missing.
int HouseController::first_missing_row(std::string_view material) const {
  int named = -1;
  for (int i = 0; i < rows(); ++i) {
    const size_t r = static_cast<size_t>(i);
    if (!material.empty() && need_res_name[r] != material) continue;
    if (curr_res_count[r] < need_res_count[r]) return i;
    if (named < 0 && !material.empty()) named = i;
  }
  return named;
}

// ---- start-up -------------------------------------------------------------------

void HouseController::on_wake() {
  set_fill(img_back_revenue, 0);
  set_fill(img_back_revenue_in_pop_up, 0);
  if (eng::Object* sc = world().find("SceneController")) {
    // Both controllers are looked up before Load, which needs the shop to check the stored kind
    // and to find the model template.
    build_controller = eng::Ref<HouseBuildController>(sc->get<HouseBuildController>());
    house_shop_controller = eng::Ref<HouseShopController>(sc->get<HouseShopController>());
  }
  // The flag is static and so outlives the scene; without this reset a window left open in an
  // earlier scene would still count as open.
  pop_up_open = false;
  if (eng::prefs().get_int(key("house_buying")) == 1) Load();
  // A VIP plot is never constructed: the first time it wakes unbuilt it is marked as built and
  // gets its level requirements at once.
  if (vip_house && !house_build) {
    house_build = true;
    UpgradeResourceGenerate();
    Save();
  }
  if (house_build) {
    start_earning();
    show(but_money_give, true);
    glm::quat rot = vision_rotation();
    // Only ordinary houses have their model spawned here; for a VIP plot nothing is spawned. The
    // position is set again after parenting, so the model stands on the marker whatever the plot's
    // own transform is.
    if (!vip_house) {
      eng::Object* pos = house_positions.get();
      glm::vec3 at = pos ? pos->world_position() : object().world_position();
      if (eng::Object* model = world().spawn(house_obj, at, rot)) {
        model->set_parent(&object(), true);
        model->set_world_position(at);
      }
    }
    show(builder_props, false);
    show(part_builder, false);
    house_build = true;
    show(but_money_give, true);
  }
  tutorial_events().house_woke();
  // Comes last because it decides the buttons from the final flags and may override what was shown
  // above.
  ButtonsChange();
}

// Must run once per house. IRevenue never ends, so a second loop would count the same timer down
// twice as fast. on_wake calls this for a house that already stands, HouseConstructAnim for one
// just finished.
void HouseController::start_earning() {
  timer = 10;
  show_revenue_texts();
  start_sequence(IRevenue());
}

void HouseController::show_revenue_texts() {
  set_text(t_revenue, format_general(revenue));
  set_text(t_revenue_in_pop_up, format_general(revenue));
}

// ---- the record -----------------------------------------------------------------

void HouseController::Load() {
  eng::PrefStore& p = eng::prefs();
  int32_t kind = p.get_int(key("buying_house_id"));
  int32_t stored_rows = p.get_int(key("all_need_res"));
  HouseShopController* shop = house_shop_controller.get();
  // A broken record leaves the plot as the scene made it.
  if (shop && (kind < 0 || kind >= static_cast<int32_t>(shop->houses.size()))) {
    eng::log("Place_" + std::to_string(house_id) + ": stored house kind " + std::to_string(kind) +
             " is not in the house shop; the plot keeps its scene state");
    return;
  }
  // Both range checks come before the first field is written, so a rejected record leaves no
  // half-loaded plot behind. The limit also bounds the loop that reads the rows.
  if (stored_rows < 0 || stored_rows > kMaxStoredRows) {
    eng::log("Place_" + std::to_string(house_id) + ": stored requirement count " +
             std::to_string(stored_rows) + " is out of range; the plot keeps its scene state");
    return;
  }
  buying_house_id = kind;
  // Only 1 and 0 are accepted; any other stored number leaves the field with the value it had from
  // the scene.
  auto flag = [&](const char* f, bool& field) {
    int32_t v = p.get_int(key(f));
    if (v == 1)
      field = true;
    else if (v == 0)
      field = false;
  };
  flag("house_buying", house_buying);
  flag("plant_active", plant_active);
  flag("house_build", house_build);
  revenue = p.get_float("house_" + std::to_string(house_id) + "revenue");
  // A value stored with another type counts as absent (here as everywhere a reader has a default).
  if (p.has(key("revenue_per_sec"), eng::PrefType::Float))
    revenue_in_sec = p.get_float(key("revenue_per_sec"));
  if (house_buying && !house_build) Builder();
  // The record holds the kind, not the model template, which is fetched from the shop here. The
  // index was checked above whenever the shop exists.
  if (house_buying && shop) house_obj = shop->houses[static_cast<size_t>(buying_house_id)];
  builder_lvl = p.get_int(key("builder_lvl"));
  all_need_res = stored_rows;
  // Rows are appended, so row i of the record lands at index i only if the lists are empty
  // beforehand. The five pushes per pass keep the lists equally long.
  for (int i = 0; i < all_need_res; ++i) {
    std::string n = std::to_string(i);
    need_res_name.push_back(p.get_string(key("need_res_name_" + n)));
    need_res_id.push_back(p.get_string(key("need_res_id_" + n)));
    need_res_count.push_back(p.get_int(key("need_res_count_" + n)));
    curr_res_count.push_back(p.get_int(key("curr_res_count_" + n)));
    res_id.push_back(p.get_int(key("res_id_" + n)));
  }
  std::string lvl_key = std::to_string(house_id) + "house_lvl";
  // A level that is absent or stored with another type counts as level 1.
  house_lvl = p.has(lvl_key, eng::PrefType::Int) ? p.get_int(lvl_key) : 1;
  std::string stamp = "House_Revenue_Save" + std::to_string(house_id);
  if (p.has(stamp)) {
    // The whole time on the road counts (hours too), at the plain rate, capped as the
    // offline window caps it; the time after the game was left is the offline window's.
    if (auto away = seconds_since_stamp_until_left(stamp)) {
      // At a rate of 0.5, an absence of 600 seconds adds 300 to the earnings, provided 600 is
      // below the cap.
      double paid = std::min(*away, static_cast<double>(kMostSecondsAway));
      revenue += revenue_in_sec * static_cast<float>(paid);
    }
    // Removing the stamp keeps a later Load from paying for the same absence again; SaveRevenue
    // writes the next one.
    p.remove(stamp);
  }
  // Runs once the whole record is in place, because stored counts that already meet the
  // requirements trigger the level-up or the construction right here, and a level-up replaces the
  // rows and saves.
  CheckHouseBuilding();
  eng::log("Load Complited");
}

void HouseController::Save() {
  eng::PrefStore& p = eng::prefs();
  p.set_float(key("revenue_per_sec"), revenue_in_sec);
  p.set_int(key("buying_house_id"), buying_house_id);
  std::string lvl_key = std::to_string(house_id) + "house_lvl";
  p.set_int(lvl_key, p.has(lvl_key, eng::PrefType::Int) ? house_lvl : 1);
  p.set_int(key("house_buying"), house_buying ? 1 : 0);
  p.set_int(key("plant_active"), plant_active ? 1 : 0);
  p.set_int(key("house_build"), house_build ? 1 : 0);
  p.set_int(key("builder_lvl"), builder_lvl);
  p.set_int(key("all_need_res"), all_need_res);
  // Keys of a longer earlier list are not erased. When a house with five construction rows moves
  // on to three level rows, the entries numbered 3 and 4 stay in the store, but Load stops at
  // all_need_res and does not read them.
  for (size_t i = 0; i < need_res_name.size(); ++i)
    p.set_string(key("need_res_name_" + std::to_string(i)), need_res_name[i]);
  for (size_t i = 0; i < need_res_id.size(); ++i)
    p.set_string(key("need_res_id_" + std::to_string(i)), need_res_id[i]);
  for (size_t i = 0; i < need_res_count.size(); ++i)
    p.set_int(key("need_res_count_" + std::to_string(i)), need_res_count[i]);
  for (size_t i = 0; i < curr_res_count.size(); ++i)
    p.set_int(key("curr_res_count_" + std::to_string(i)), curr_res_count[i]);
  for (size_t i = 0; i < res_id.size(); ++i)
    p.set_int(key("res_id_" + std::to_string(i)), res_id[i]);
  p.set_float("house_" + std::to_string(house_id) + "revenue", revenue);
  eng::log("Save Complited");
}

// Call this after delivered counts change. Once each row is filled, a standing house gains a level
// on the spot, while an unbuilt one starts HouseConstructAnim, which sets house_build only near
// its end.
void HouseController::CheckHouseBuilding() {
  int n = rows();
  int met = 0;
  for (int i = 0; i < n; ++i)
    if (curr_res_count[i] >= need_res_count[i]) ++met;
  // The comparison uses all_need_res, not the usable row count: with 3 required but only 2
  // complete rows, met stops at 2 and nothing is triggered.
  if (met == all_need_res && house_build) {
    ++house_lvl;
    // Each level doubles the rate, so two level-ups turn 0.5 into 2.
    revenue_in_sec *= 2;
    // Has to follow the level increase, since both the choice of materials and crate_count read
    // house_lvl. The bindings are invoked last and so find the new level, rate and rows already
    // saved.
    UpgradeResourceGenerate();
    Save();
    for (const eng::Binding& b : on_level_up) b.invoke();
  }
  if (!house_build && met == all_need_res) start_sequence(HouseConstructAnim());
}

// Maps the three flags to the buttons for buying, building and collecting. Combinations not
// listed, such as a built house with plant_active false, leave the buttons as they were.
void HouseController::ButtonsChange() {
  auto set3 = [&](bool buy, bool build, bool give) {
    show(but_pop_up_buy_plant, buy);
    show(but_pop_up_build_house, build);
    show(but_money_give, give);
  };
  if (!house_buying && !house_build && !plant_active)
    set3(false, false, false);
  else if (!house_buying && !house_build && plant_active)
    set3(true, false, false);
  else if (house_buying && !house_build && plant_active)
    set3(false, true, false);
  else if (house_buying && house_build && plant_active)
    set3(false, true, true);
}

// Changes only what is visible: scaffolding, its particles and the build button. The flags and the
// record are left to the caller.
void HouseController::Builder() {
  show(builder_props, true);
  show(but_pop_up_buy_plant, false);
  show(but_pop_up_build_house, true);
  show(part_builder, true);
}

// Stores the rate and plays the celebration. The level and the rate themselves are raised in
// CheckHouseBuilding, not here.
void HouseController::CheckHouseUpgrade() {
  eng::prefs().set_float(key("revenue_per_sec"), revenue_in_sec);
  start_sequence(HouseUpgradeAnim());
}

// ---- requirements ---------------------------------------------------------------

void HouseController::clear_requirements() {
  // The five lists are emptied together because one index addresses the same requirement in each
  // of them.
  need_res_name.clear();
  need_res_id.clear();
  need_res_count.clear();
  curr_res_count.clear();
  res_id.clear();
}

// Picks a random amount within 20 % either side of a base. A material count of 5 and a kind
// multiplier of 2 give 10; at level 3 with a growth of 2 that becomes 10 x 4 = 40, so the draw
// runs between 32 and 48. A material or kind outside its table contributes 0.
int HouseController::crate_count(int a) const {
  float m = a >= 0 && a < static_cast<int>(res_max.size()) ? res_max[static_cast<size_t>(a)] : 0.0f;
  float k = buying_house_id >= 0 && buying_house_id < static_cast<int>(res_coeff.size())
                ? res_coeff[static_cast<size_t>(buying_house_id)]
                : 0.0f;
  // Single precision, one operation at a time: the -20 % is a product by -0.2.
  float base = m * k;
  // A level-up's requirements grow with the level, never past what an int counts (a stored
  // level of a broken save may be anything).
  if (house_lvl > 1 && res_level_growth > 0 && std::isfinite(res_level_growth)) {
    // Level 1 is the unscaled base, hence one step fewer than the level. The cap on the result
    // applies before the 20 % spread, so a single draw can lie somewhat above it.
    const int steps = std::min(house_lvl - 1, kMostLevelSteps);
    base = std::min(base * std::pow(res_level_growth, static_cast<float>(steps)), kMostCrates);
  }
  float down = base * -0.2f;
  float up = base * 0.2f;
  float lowf = base + down;
  float highf = base + up;
  return eng::random_int(eng::whole_of<int>(lowf), eng::whole_of<int>(highf));
}

// Adds one complete row with nothing delivered yet. An index beyond either list stores an empty
// string instead of skipping the push, which keeps the five lists aligned.
void HouseController::append_requirement(const std::vector<std::string>& names,
                                         const std::vector<std::string>& codes, int a, int count) {
  size_t i = static_cast<size_t>(a);
  need_res_name.push_back(i < names.size() ? names[i] : std::string());
  need_res_id.push_back(i < codes.size() ? codes[i] : std::string());
  res_id.push_back(a);
  need_res_count.push_back(count);
  curr_res_count.push_back(0);
}

// Returns a random index in [lo, hi), with hi cut to the list's length. With exclude set,
// materials whose name key is already in a row are passed over; names are compared, not indices,
// so it also works between the basic and the full list.
int HouseController::draw_distinct(const std::vector<std::string>& names, int lo, int hi,
                                   bool exclude) {
  auto held = [&](int a) {
    return std::find(need_res_name.begin(), need_res_name.end(), names[static_cast<size_t>(a)]) !=
           need_res_name.end();
  };
  hi = std::min(hi, static_cast<int>(names.size()));
  bool any = false;
  // Checks that at least one candidate exists before drawing, because the redraw loop below would
  // otherwise never end. With indices 0 to 2 and the names of 0 and 2 taken, it redraws until it
  // gets 1.
  for (int a = lo; a < hi && !any; ++a) any = !exclude || !held(a);
  if (!any) {
    eng::log("Place_" + std::to_string(house_id) +
             ": too few distinct materials to draw from; the requirements end here");
    return -1;
  }
  int a = eng::random_int(lo, hi);
  while (exclude && held(a)) a = eng::random_int(lo, hi);
  return a;
}

// Draws the construction requirements for the kind just bought. Normally these are distinct basic
// materials, as many as the kind asks for; during the tutorial there are two rows of 10 crates,
// the first fixed to index 1 and the second random but different.
void HouseController::NeedResourceGenerate() {
  HouseBuildController* b = build_controller.get();
  int count = building_requirements(buying_house_id);
  if (count >= 0 && b) {
    all_need_res = count;
    int basic = static_cast<int>(b->res_name.size());
    bool tutorial = eng::prefs().get_int("tutorial_complite") == 0;
    int appended = 0;
    for (int i = 0; i < count; ++i) {
      if (!tutorial) {
        int a = draw_distinct(b->res_name, 0, basic, i > 0);
        if (a < 0) break;
        append_requirement(b->res_name, b->res_id, a, crate_count(a));
        ++appended;
      } else if (i == 0) {
        append_requirement(b->res_name, b->res_id, 1, 10);
        ++appended;
      } else if (i == 1) {
        int a = draw_distinct(b->res_name, 0, basic, true);
        if (a < 0) break;
        append_requirement(b->res_name, b->res_id, a, 10);
        ++appended;
      }
    }
    // The record counts only the rows it drew (the tutorial draws two whatever the kind).
    all_need_res = appended;
  } else if (count >= 0) {
    eng::log("Place_" + std::to_string(house_id) + ": no HouseBuildController on SceneController");
  }
  // Saves on each path, including an unknown kind or a missing controller, so the purchase itself
  // is recorded even when no rows were drawn.
  Save();
}

// Replaces the current rows with up to three for the next level. At level 1 all are distinct basic
// materials; above that the first is basic and the other two come from the full list, starting at
// kFirstUpgradeResource.
void HouseController::UpgradeResourceGenerate() {
  eng::log("Ресурсы сгенерированы");
  HouseBuildController* b = build_controller.get();
  all_need_res = 3;
  clear_requirements();
  if (!b) {
    eng::log("Place_" + std::to_string(house_id) + ": no HouseBuildController on SceneController");
    all_need_res = 0;
    Save();
    return;
  }
  int basic = static_cast<int>(b->res_name.size());
  int full = static_cast<int>(b->res_name_upd.size());
  for (int i = 0; i < 3; ++i) {
    int a;
    if (house_lvl <= 1 || i == 0) {
      // Above level 1 only the first row is drawn here, while no row is held yet, so there is
      // nothing to exclude.
      a = draw_distinct(b->res_name, 0, basic, house_lvl <= 1 && i > 0);
      if (a < 0) break;
      append_requirement(b->res_name, b->res_id, a, crate_count(a));
    } else {
      a = draw_distinct(b->res_name_upd, kFirstUpgradeResource, full, true);
      if (a < 0) break;
      // The index refers to the full list here but to the basic list in the branch above.
      // crate_count and the window's upgrade icons use it without knowing which, so a basic
      // material must have the same index in both lists.
      append_requirement(b->res_name_upd, b->res_id_upd, a, crate_count(a));
    }
  }
  all_need_res = static_cast<int>(need_res_name.size());
  Save();
}

// ---- earnings -------------------------------------------------------------------

eng::Sequence HouseController::IRevenue() {
  // The timer drops before the call, so a cycle that starts at 10 passes 9 down to 0. Revenue sets
  // it back to 10 at 0; without that it would go negative and match neither branch there.
  for (;;) {
    co_await eng::wait_seconds(1.0f);
    --timer;
    Revenue(timer);
  }
}

// One tick of a ten-tick cycle. Each tick adds twice the rate to curr_revenue, and the last one
// doubles the sum into revenue: at a rate of 0.5 the ten ticks gather 10 and the house is credited
// with 20.
void HouseController::Revenue(int time) {
  if (time >= 1) {
    curr_revenue += revenue_in_sec * 2;
    add_fill(img_back_revenue, 0.1f);
    if (super_popUp_open) {
      add_fill(img_back_revenue_in_pop_up, 0.1f);
      eng::log("Plus");
    }
  } else if (time == 0) {
    curr_revenue += revenue_in_sec * 2;
    revenue += curr_revenue * 2;
    curr_revenue = 0;
    set_text(t_revenue, format_general(revenue));
    if (super_popUp_open) set_text(t_revenue_in_pop_up, format_general(revenue));
    timer = 10;
    set_fill(img_back_revenue, 0);
    if (super_popUp_open) set_fill(img_back_revenue_in_pop_up, 0);
    play_sound("coin", 0.15f);  // a soft ping: this house has earned a batch
    // Commits the finished batch. curr_revenue is not part of the record, so the ticks of an
    // unfinished cycle are not stored.
    Save();
    if (auto* gc = game_component<GameController>()) gc->stamp_session();
  }
}

// Moves the finished batches to the wallet. With nothing earned it returns before any coin flight
// or save; the running cycle in curr_revenue is left alone and pays out later.
void HouseController::But_MoneyGive() {
  if (revenue <= 0) return;
  GameController::money += revenue;
  // The coins leave the button the player pressed: the window's, or the one over the plot.
  eng::Object* from = super_popUp_open ? but_money_give_in_pop_up.get() : nullptr;
  // Needs the amount, so it must come before revenue is zeroed. If the window's button is missing
  // or hidden, the coins start from the one over the plot.
  fly_coins_from(from && from->active_in_hierarchy() ? from : but_money_give.get(), revenue);
  revenue = 0;
  show_revenue_texts();
  // The wallet and the emptied earnings are committed together: a periodic save of the
  // wallet alone would leave the earnings to be collected a second time after a crash.
  SaveRevenue();
  if (auto* gc = game_component<GameController>()) gc->Save();
}

// Writes only the earnings and a time stamp, not the full record. Load reads the stamp to pay for
// the time in between and then removes it.
void HouseController::SaveRevenue() {
  eng::prefs().set_float("house_" + std::to_string(house_id) + "revenue", revenue);
  write_time_stamp("House_Revenue_Save" + std::to_string(house_id));
}

// ---- animations -----------------------------------------------------------------

eng::Sequence HouseController::HouseConstructAnim() {
  constructing_ = true;
  show(site_canvas, false);
  glm::quat rot = vision_rotation();
  place_camera(camera_coord);
  co_await eng::wait_seconds(0);
  // Finished while the title screen is up (a delivery credited before a launch): it plays
  // when the town shows.
  while (shell_screens().title_shown()) co_await eng::next_frame();

  tween_camera_size(35, 0.5f);
  // Ends the looping of the site's particles, so they can run out before the object is hidden
  // further down.
  if (eng::Object* o = part_builder.get())
    if (auto* p = o->get<eng::Particles>()) p->set_looping(false);
  co_await eng::wait_seconds(0.5f);

  tween_scale_to(builder_props, 0, 1.0f);
  eng::Object* pos = house_positions.get();
  glm::vec3 at = pos ? pos->world_position() : object().world_position();
  spawn_effect(part_dust, at, rot);  // the site comes down in a cloud
  co_await eng::wait_seconds(1.0f);

  // Held as a reference and resolved again after each wait, because the object could be gone by
  // the time the sequence resumes.
  eng::ObjRef model = world().spawn(house_obj, at, rot);
  if (eng::Object* m = model.get()) {
    m->set_local_scale(glm::vec3(0));
    eng::tween_scale(*m, glm::vec3(1), 1.0f, eng::Ease::BackOut);
    if (eng::Object* fx = world().spawn(part_new_level, m->world_position(), rot))
      world().destroy_after(fx, 2.0f);
  }
  play_sting("construction");
  co_await eng::wait_seconds(1.5f);

  tween_camera_size(50, 0.5f);
  co_await eng::wait_seconds(0.5f);

  if (eng::Object* m = model.get()) {
    m->set_parent(&object(), true);
    if (eng::Object* p = house_positions.get()) m->set_world_position(p->world_position());
  }
  show(builder_props, false);
  show(part_builder, false);
  house_build = true;
  eng::PrefStore& p = eng::prefs();
  // A rate already in the record wins. Otherwise the table supplies the starting rate for the
  // kind, or 0 for a kind outside it, and it is stored at once.
  if (p.has(key("revenue_per_sec"), eng::PrefType::Float)) {
    revenue_in_sec = p.get_float(key("revenue_per_sec"));
  } else {
    size_t k = static_cast<size_t>(buying_house_id);
    revenue_in_sec =
        buying_house_id >= 0 && k < revenue_economic.size() ? revenue_economic[k] : 0.0f;
    p.set_float(key("revenue_per_sec"), revenue_in_sec);
  }
  // Both are scaled to zero before they are shown, so they grow into view instead of flashing up
  // at full size for a moment.
  set_scale(site_canvas, 0);
  set_scale(but_money_give, 0);
  show(site_canvas, true);
  show(but_money_give, true);
  tween_scale_to(site_canvas, 0.5f, 1.0f);
  tween_scale_to(but_money_give, 1.0f, 1.0f);
  start_earning();
  // Swaps the filled construction rows for those of the next level. house_build is already true
  // here, so the record saved afterwards describes a standing house.
  UpgradeResourceGenerate();
  Save();
  constructing_ = false;
  tutorial_events().house_built();
}

// Does nothing for an unset template; otherwise the effect removes itself after 2.5 seconds, so
// the caller has nothing to clean up.
void HouseController::spawn_effect(const eng::TemplateRef& t, const glm::vec3& at,
                                   const glm::quat& rot) {
  if (!t) return;
  if (eng::Object* fx = world().spawn(t, at, rot)) world().destroy_after(fx, 2.5f);
}

eng::Sequence HouseController::HouseUpgradeAnim() {
  if (eng::Object* c = canvas_new_level.get()) {
    // Activated at scale zero, so it stays invisible until the tween below enlarges it. Its
    // position is reset because the last upgrade left it at the raised end point.
    c->set_active(true);
    c->set_local_scale(glm::vec3(0));
    c->set_local_position({-1.59f, 6.36f, -1.59f});
  }
  place_camera(camera_coord);
  co_await eng::wait_seconds(0);
  while (shell_screens().title_shown()) co_await eng::next_frame();  // as a construction does

  tween_camera_size(35, 0.5f);
  co_await eng::wait_seconds(0.5f);

  tween_scale_to(builder_props, 0, 1.0f);
  co_await eng::wait_seconds(1.0f);

  // The effect stands where the model template stands, unturned.
  glm::vec3 at = object().world_position();
  if (house_obj) at = template_position(house_obj.name, at);
  if (eng::Object* fx = world().spawn(part_new_level, at, glm::quat(1, 0, 0, 0)))
    world().destroy_after(fx, 2.0f);
  play_sting("level_up");
  if (eng::Object* c = canvas_new_level.get()) {
    eng::tween_scale(*c, glm::vec3(1), 0.3f);
    eng::tween_local_position(*c, {-0.62f, 8.74f, -0.62f}, 1.5f);
  }
  // The canvas rises for 1.5 seconds but is shrunk after 1.2, so it vanishes over the last 0.3
  // seconds of its climb.
  co_await eng::wait_seconds(1.2f);

  tween_scale_to(canvas_new_level, 0, 0.3f);
  co_await eng::wait_seconds(0.3f);

  tween_camera_size(50, 0.5f);
  co_await eng::wait_seconds(0.5f);

  show(builder_props, false);
  show(part_builder, false);
  house_build = true;
}

// ---- windows --------------------------------------------------------------------

void HouseController::But_PopUp_BuyPlant() {
  show(ui_buy_plant, true);
  // Hands the plot's object name to the house shop through a shared field, which is how the shop
  // can tell which plot is being bought.
  HouseShopController::curr_plant_name = object().name();
  CameraPan::scroll_accept = false;
  if (auto* t = game_component<PopUpTween>())
    t->PopUp_Open(ui_buy_plant_from_anim.get(), ui_fade_buy_plant_popup.get());
}

namespace {
// One requirement row of the house window.
struct Row {
  // A member may be null when the scene's list is shorter than the number of rows; fill_row tests
  // each one before use.
  eng::Object* block;
  eng::Text* name;
  eng::Image* icon;
  eng::Text* count;
  eng::Object* toggle;
  eng::Object* plus;
};
template <class T>
T* at(const std::vector<eng::Ref<T>>& v, int i) {
  return i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)].get() : nullptr;
}
eng::Object* at(const std::vector<eng::ObjRef>& v, int i) {
  return i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)].get() : nullptr;
}
// An open row shows, say, "3/10" with the plus sign and a clickable icon. A filled one shows the
// toggle instead, with no count and the icon disabled.
void fill_row(const Row& r, int have, int need, bool open) {
  if (r.block) r.block->set_active(true);
  if (r.count)
    r.count->set(open ? std::to_string(have) + "/" + std::to_string(need) : std::string());
  if (r.plus) r.plus->set_active(open);
  if (r.toggle) r.toggle->set_active(!open);
  if (r.icon)
    if (auto* b = r.icon->object().get<eng::Button>()) b->interactable = open;
}
}  // namespace

void HouseController::But_PopUp_Build_House() {
  // pop_up_open is shared by all houses, while super_popUp_open belongs to this one and makes
  // Revenue update the window's bar and text as well.
  pop_up_open = true;
  super_popUp_open = true;
  HouseBuildController* b = build_controller.get();
  if (b) b->active_house = eng::ObjRef(&object());
  show(ui_build_house, true);
  ResourceShopController::house_id = house_id;
  set_text(t_revenue_in_pop_up, format_general(revenue));
  // Revenue leaves the window's bar alone while the window is closed, so it has to catch up with
  // the bar over the plot on opening.
  if (eng::Image* from = img_back_revenue.get()) set_fill(img_back_revenue_in_pop_up, from->fill);
  Localisation* loc = game_component<Localisation>();
  if (loc) {
    set_text(t_header_1, loc->curr_home);
    set_text(t_header_2, loc->curr_home);
    set_text(t_building_process_1, loc->curr_building_process);
    // A finished house is not under construction: its face asks for the next level.
    set_text(t_building_process_2, loc->curr_next_level);
  }
  PopUpTween* tween = game_component<PopUpTween>();
  int n = rows();
  // Looks up a row's picture by its stored material index; an index outside the list gives an
  // empty sprite.
  auto icon_of = [&](const std::vector<eng::SpriteRef>& list, int i) {
    int r = res_id[static_cast<size_t>(i)];
    return r >= 0 && r < static_cast<int>(list.size()) ? list[static_cast<size_t>(r)]
                                                       : eng::SpriteRef{};
  };
  if (!house_build) {
    for (auto& r : block_res_in_popup) show(r, false);
    for (int i = 0; i < n; ++i) {
      Row row{at(block_res_in_popup, i), at(t_res_name, i), at(img_res, i),
              at(t_res_count, i),        at(img_toggle, i), at(img_plus, i)};
      bool open = curr_res_count[i] < need_res_count[i];
      // Trims surplus deliveries so that they cannot make up for another material in the bar. With
      // 12 of 10 and 5 of 10, the bar shows 15/20 = 0.75 rather than 0.85.
      if (!open) curr_res_count[i] = need_res_count[i];
      fill_row(row, curr_res_count[i], need_res_count[i], open);
      // This face knows the basic materials only; another name key keeps the label.
      const ResourceInfo* info = resource_by_name_key(need_res_name[i]);
      if (row.name && loc && info && info->index < kBasicResourcesKnown)
        if (const std::string* s = loc->curr_text(info->text_key)) row.name->set(*s);
      if (row.icon && b) row.icon->sprite = icon_of(b->res_img, i);
    }
    float have = 0, need = 0;
    for (int v : curr_res_count) have += static_cast<float>(v);
    for (int v : need_res_count) need += static_cast<float>(v);
    set_fill(back_building_progress, progress(have, need));
    eng::log(format_general(have) + " " + format_general(need));
    show(canvas_build_house, true);
    show(canvas_upgrade_house, false);
    if (tween) tween->PopUp_Open(ui_build_house_from_anim.get(), ui_fade_build_house_popup.get());
  } else {
    for (auto& r : house_img) show(r, false);
    // The VIP plots' pictures follow the house kinds', in the order of the VIP plots.
    int vip = vip_plot_index(house_id);
    // With 13 house kinds, the second VIP plot (index 1) uses picture 14. A VIP house that is not
    // in the list gets -1 and shows no picture.
    int pic = vip_house ? (vip < 0 ? -1 : static_cast<int>(content().house_kinds.size()) + vip)
                        : buying_house_id;
    if (pic >= 0 && pic < static_cast<int>(house_img.size()))
      show(house_img[static_cast<size_t>(pic)], true);
    for (auto& r : block_res_in_popup_upg) show(r, false);
    for (int i = 0; i < n; ++i) {
      eng::log("Проблема 1");
      Row row{at(block_res_in_popup_upg, i), at(t_res_name_upg, i), at(img_res_upg, i),
              at(t_res_count_upg, i),        at(img_toggle_upg, i), at(img_plus_upg, i)};
      bool open = curr_res_count[i] < need_res_count[i];
      fill_row(row, curr_res_count[i], need_res_count[i], open);
      if (row.name && loc)
        if (const std::string* s = resource_display_text(*loc, need_res_name[i])) row.name->set(*s);
      if (row.icon && b) row.icon->sprite = icon_of(b->res_img_upd, i);
      float have = 0, need = 0;
      for (int v : curr_res_count) have += static_cast<float>(v);
      for (int v : need_res_count) need += static_cast<float>(v);
      set_fill(back_building_progress_upg, progress(have, need));
    }
    // What the house pays per second (the cycle pays 40 x the rate in 10 s), in words of
    // the language in force.
    set_text(t_revenue_in_sec_in_pop_up,
             format_general(revenue_in_sec * 4) + (loc ? loc->curr_per_sec : std::string("/sec")));
    set_text(t_house_lvl,
             (loc ? loc->curr_level : std::string("Level")) + " " + std::to_string(house_lvl));
    if (eng::Object* o = but_money_give_in_pop_up.get())
      if (auto* btn = o->get<eng::Button>()) {
        // The listener keeps a reference and resolves it at each press, so a press after the house
        // is gone does nothing.
        eng::Ref<HouseController> self(this);
        btn->add_listener([self] {
          if (HouseController* h = self.get()) h->But_MoneyGive();
        });
      }
    show(canvas_build_house, false);
    show(canvas_upgrade_house, true);
    if (tween)
      tween->PopUp_Open(ui_build_house_upg_from_anim.get(), ui_fade_build_house_popup.get());
  }
  CameraPan::scroll_accept = false;
}

// ---- data -----------------------------------------------------------------------

void HouseController::check_data(std::vector<std::pair<std::string, std::string>>& problems) const {
  // Only reports mismatches in the scene data and corrects nothing. The name matters because the
  // object's name is what the buy window passes on, while the stored keys use house_id.
  if (object().name() != "Place_" + std::to_string(house_id))
    problems.push_back(
        {"house_id", "the object is not named \"Place_" + std::to_string(house_id) + "\""});
  const std::string materials = "(" + std::to_string(resource_count()) + ")";
  const size_t kinds = content().house_kinds.size();
  // Must match exactly, since crate_count indexes it by material for the basic and the full list
  // alike. The tables by kind below may be longer than needed.
  if (res_max.size() != static_cast<size_t>(resource_count()))
    problems.push_back({"res_max", "needs one base count per material " + materials});
  if (res_coeff.size() < kinds)
    problems.push_back(
        {"res_coeff", "needs one multiplier per house kind (" + std::to_string(kinds) + ")"});
  if (revenue_economic.size() < kinds)
    problems.push_back(
        {"revenue_economic", "needs one rate per house kind (" + std::to_string(kinds) + ")"});
  if (house_img.size() < kinds + content().vip_plots.size())
    problems.push_back({"house_img", "needs a picture per house kind, then per VIP plot (" +
                                         std::to_string(kinds + content().vip_plots.size()) + ")"});
  // Five is the largest count building_requirements returns, and three is what
  // UpgradeResourceGenerate draws; change these limits together with those methods.
  if (block_res_in_popup.size() < 5)
    problems.push_back({"block_res_in_popup", "the construction face needs five rows"});
  if (block_res_in_popup_upg.size() < 3)
    problems.push_back({"block_res_in_popup_upg", "the upgrade face needs three rows"});
}

void HouseController::describe(eng::TypeBuilder<HouseController>& t) {
  using H = HouseController;
  // The strings are names in their own right and do not follow a renamed member. pop_up_open goes
  // through shared because it is static, so its address is an ordinary pointer, not a pointer to
  // member.
  t.field("buying_house_id", &H::buying_house_id)
      .field("house_buying", &H::house_buying)
      .field("house_id", &H::house_id)
      .field("plant_active", &H::plant_active)
      .field("house_build", &H::house_build)
      .shared("pop_up_open", &H::pop_up_open)
      .field("house_img", &H::house_img)
      .field("camera_coord", &H::camera_coord)
      .field("vip_house", &H::vip_house)
      .field("super_popUp_open", &H::super_popUp_open)
      .field("builder_lvl", &H::builder_lvl)
      .field("builder_props", &H::builder_props)
      .field("part_builder", &H::part_builder)
      .field("part_new_level", &H::part_new_level)
      .field("part_dust", &H::part_dust)
      .field("house_obj", &H::house_obj)
      .field("house_positions", &H::house_positions)
      .field("house_vision", &H::house_vision)
      .field("all_need_res", &H::all_need_res)
      .field("need_res_name", &H::need_res_name)
      .field("need_res_id", &H::need_res_id)
      .field("need_res_count", &H::need_res_count)
      .field("curr_res_count", &H::curr_res_count)
      .field("house_lvl", &H::house_lvl)
      .field("canvas_new_level", &H::canvas_new_level)
      .field("res_id", &H::res_id)
      .field("site_canvas", &H::site_canvas)
      .field("but_pop_up_buy_plant", &H::but_pop_up_buy_plant)
      .field("but_pop_up_build_house", &H::but_pop_up_build_house)
      .field("but_jorney", &H::but_jorney)
      .field("but_money_give", &H::but_money_give)
      .field("timer", &H::timer)
      .field("revenue_in_sec", &H::revenue_in_sec)
      .field("curr_revenue", &H::curr_revenue)
      .field("revenue", &H::revenue)
      .field("t_revenue", &H::t_revenue)
      .field("t_revenue_in_pop_up", &H::t_revenue_in_pop_up)
      .field("img_back_revenue", &H::img_back_revenue)
      .field("img_back_revenue_in_pop_up", &H::img_back_revenue_in_pop_up)
      .field("revenue_economic", &H::revenue_economic)
      .field("build_controller", &H::build_controller)
      .field("house_shop_controller", &H::house_shop_controller)
      .field("res_max", &H::res_max)
      .field("res_coeff", &H::res_coeff)
      .field("res_level_growth", &H::res_level_growth)
      .field("on_level_up", &H::on_level_up)
      .field("t_header_1", &H::t_header_1)
      .field("t_header_2", &H::t_header_2)
      .field("t_building_process_1", &H::t_building_process_1)
      .field("t_building_process_2", &H::t_building_process_2)
      .field("block_res_in_popup", &H::block_res_in_popup)
      .field("back_building_progress", &H::back_building_progress)
      .field("t_res_name", &H::t_res_name)
      .field("img_res", &H::img_res)
      .field("t_res_count", &H::t_res_count)
      .field("img_toggle", &H::img_toggle)
      .field("img_plus", &H::img_plus)
      .field("t_res_name_upg", &H::t_res_name_upg)
      .field("img_res_upg", &H::img_res_upg)
      .field("t_res_count_upg", &H::t_res_count_upg)
      .field("img_toggle_upg", &H::img_toggle_upg)
      .field("img_plus_upg", &H::img_plus_upg)
      .field("block_res_in_popup_upg", &H::block_res_in_popup_upg)
      .field("back_building_progress_upg", &H::back_building_progress_upg)
      .field("t_revenue_in_sec_in_pop_up", &H::t_revenue_in_sec_in_pop_up)
      .field("t_house_lvl", &H::t_house_lvl)
      .field("ui_buy_plant", &H::ui_buy_plant)
      .field("ui_buy_plant_from_anim", &H::ui_buy_plant_from_anim)
      .field("ui_fade_buy_plant_popup", &H::ui_fade_buy_plant_popup)
      .field("ui_build_house", &H::ui_build_house)
      .field("ui_build_house_from_anim", &H::ui_build_house_from_anim)
      .field("ui_fade_build_house_popup", &H::ui_fade_build_house_popup)
      .field("ui_build_house_upg_from_anim", &H::ui_build_house_upg_from_anim)
      .field("canvas_build_house", &H::canvas_build_house)
      .field("canvas_upgrade_house", &H::canvas_upgrade_house)
      .field("but_money_give_in_pop_up", &H::but_money_give_in_pop_up)
      .op("Load", &H::Load)
      .op("Save", &H::Save)
      .op("CheckHouseBuilding", &H::CheckHouseBuilding)
      .op("ButtonsChange", &H::ButtonsChange)
      .op("Builder", &H::Builder)
      .op("CheckHouseUpgrade", &H::CheckHouseUpgrade)
      .op("NeedResourceGenerate", &H::NeedResourceGenerate)
      .op("UpgradeResourceGenerate", &H::UpgradeResourceGenerate)
      .op("But_MoneyGive", &H::But_MoneyGive)
      .op("SaveRevenue", &H::SaveRevenue)
      .op("But_PopUp_BuyPlant", &H::But_PopUp_BuyPlant)
      .op("But_PopUp_Build_House", &H::But_PopUp_Build_House);
}
ENG_COMPONENT(HouseController);

}  // namespace hv
