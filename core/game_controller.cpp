#include "core/game_controller.h"

#include "core/cargo_controller.h"
#include "core/ports.h"
#include "core/time_stamp.h"
#include "engine/platform/log.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"

namespace hv {

float GameController::money = 0.0f;
float GameController::ruby = 10.0f;
std::string GameController::active_car_name = "breed";
int32_t GameController::active_car_id = 0;

void GameController::Load() {
  eng::PrefStore& p = eng::prefs();
  // A value stored with another type counts as absent: its default stands.
  using T = eng::PrefType;
  active_car_name = p.has("active_car_name", T::String) ? p.get_string("active_car_name") : "breed";
  active_car_id = p.has("active_car_id", T::Int) ? p.get_int("active_car_id") : 0;
  money = p.has("money", T::Float) ? p.get_float("money") : 0.0f;
  ruby = p.has("ruby", T::Float) ? p.get_float("ruby") : 10.0f;
  refund_unstarted_delivery();
}

void GameController::refund_unstarted_delivery() {
  eng::PrefStore& p = eng::prefs();
  const char* money_key = CargoController::kPaidMoneyKey;
  const char* ruby_key = CargoController::kPaidRubyKey;
  if (!p.has(money_key) && !p.has(ruby_key)) return;
  float back_money = p.get_float(money_key), back_ruby = p.get_float(ruby_key);
  money += back_money;
  ruby += back_ruby;
  p.remove(money_key);
  p.remove(ruby_key);
  // The refund and the wallet that holds it are stored in one frame.
  Save();
  eng::log("a delivery paid for never reached the road: " + std::to_string(back_money) +
           " coins and " + std::to_string(back_ruby) + " rubies back");
}

void GameController::Save() {
  eng::PrefStore& p = eng::prefs();
  p.set_string("active_car_name", active_car_name);
  p.set_int("active_car_id", active_car_id);
  p.set_float("money", money);
  p.set_float("ruby", ruby);
}

void GameController::on_wake() {
  object().keep_across_scenes();
  Load();
  remember_last_session();  // the time away, before this run stamps the key
}

void GameController::on_start() {
  // The time away is remembered: from here the stamp follows play, so a run killed in its
  // first seconds does not count that time away a second time at the next start.
  write_time_stamp("LastSession");
  shell_screens().start_intro();
}

void GameController::on_frame() {
  world().time().set_target_frame_rate(60);
  // A run that ends without a pause or quit (killed, crashed) must not count its played
  // time as time away: the stamp follows play, ten seconds at most behind it.
  played_since_stamp_ += world().time().unscaled_delta();
  if (played_since_stamp_ >= kStampEverySeconds) stamp_and_save();
}

void GameController::stamp_and_save() {
  played_since_stamp_ = 0;
  write_time_stamp("LastSession");
  Save();
}

void GameController::on_app_pause(bool paused) {
  if (paused) stamp_and_save();
}

void GameController::on_app_quit() {
  stamp_and_save();
}

void GameController::describe(eng::TypeBuilder<GameController>& t) {
  t.shared("money", &GameController::money)
      .shared("ruby", &GameController::ruby)
      .shared("active_car_name", &GameController::active_car_name)
      .shared("active_car_id", &GameController::active_car_id)
      .op("Load", &GameController::Load)
      .op("Save", &GameController::Save);
}
ENG_COMPONENT(GameController);

eng::Object* game_object() {
  return eng::world().find(kGameObjectName);
}

eng::Object* ensure_game_object(const eng::TemplateRef& tmpl, const glm::vec3& pos,
                                const glm::quat& rot) {
  eng::World& w = eng::world();
  if (eng::Object* o = w.find(kGameObjectName)) return o;
  // Built by hand rather than spawned so that it wakes under its own name, not "(Clone)".
  std::vector<eng::DataProblem> problems;
  w.begin_build();
  eng::Object* o = eng::build_template(w, tmpl.name, nullptr, problems);
  w.end_build();
  if (!o) {
    for (const auto& p : problems) eng::log_problem(p.text());
    return nullptr;
  }
  o->set_name(kGameObjectName);
  o->set_world_position(pos);
  o->set_world_rotation(rot);
  eng::ObjectId id = o->id();
  w.wake_tree(*o);
  return w.get(id);
}

GameController* ensure_game_controller() {
  eng::Object* o = ensure_game_object(eng::TemplateRef{kGameObjectName});
  return o ? o->get<GameController>() : nullptr;
}

}  // namespace hv
