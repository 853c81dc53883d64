/*
 * Turns rewarded-video events into wallet rewards. on_start gives the service its key and routes
 * events to handlers that look the component up by object id each time; on_destroy takes them
 * away. Play_Reward counts a request and shows the video, and asked_ and paid_ then let one reward
 * through until the close event clears paid_. What is paid depends on the grant registered under
 * the placement name held in the preferences; two grants are registered here during static
 * initialization.
 */
#include "core/ads_controller.h"

#include "core/coin_flight.h"
#include "core/game_controller.h"
#include "core/ports.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/ui_system.h"

namespace hv {
namespace {
using eng::VideoEvent;
using eng::VideoEventInfo;

// A watched video pays out from the middle of the screen, where the video was.
void fly_reward(float amount, Currency c) {
  // Centre of a 1280x720 screen, used when there is no UI system to ask for its size.
  glm::vec2 centre(640, 360);
  if (eng::UiSystem* ui = eng::UiSystem::current()) centre = glm::vec2(ui->screen_size()) * 0.5f;
  fly_coins(centre, amount, c);
}

// The shop's rewards are the wallet's; the other screens register their own.
[[maybe_unused]] const RewardGrant kRubyReward = register_reward("10_ruby", [] {
  GameController::ruby += 10;
  fly_reward(10, Currency::ruby);
});
// 200, not the 10 of the name.
[[maybe_unused]] const RewardGrant kMoneyReward = register_reward("10_money", [] {
  GameController::money += 200;
  fly_reward(200, Currency::money);
});
}  // namespace

// Yields an empty string when the settings don't load, the entry is missing or it isn't a string;
// the type check comes before get, which would throw on a mismatch.
std::string AdsController::app_key() {
  auto j = eng::data_json("settings.json", nullptr);
  if (!j || !j->contains("ads_app_key") || !(*j)["ads_app_key"].is_string()) return {};
  return (*j)["ads_app_key"].get<std::string>();
}

void AdsController::on_start() {
  auto& v = eng::RewardedVideoService::instance();
  const std::string key = app_key();
  for (int round = 0; round < 2; ++round) {
    v.init(key, "rewarded video, interstitial, offerwall");
    v.init(key, "rewarded video");
    v.init(key, "interstitial");
  }
  eng::ObjectId self = object_id();
  // Events arrive between frames; the component may be gone by then.
  auto with_self = [self](auto fn) {
    // If the object no longer resolves or has lost this component, the event is dropped.
    return [self, fn](const VideoEventInfo& e) {
      eng::Object* o = eng::resolve(self);
      if (AdsController* a = o ? o->get<AdsController>() : nullptr) fn(*a, e);
    };
  };
  v.set_handler(VideoEvent::Opened, with_self([](AdsController& a, const VideoEventInfo&) {
                  a.RewardedVideoAdOpenedEvent();
                }));
  v.set_handler(VideoEvent::Closed, with_self([](AdsController& a, const VideoEventInfo&) {
                  a.RewardedVideoAdClosedEvent();
                }));
  v.set_handler(VideoEvent::AvailabilityChanged,
                with_self([](AdsController& a, const VideoEventInfo& e) {
                  a.RewardedVideoAvailabilityChangedEvent(e.available);
                }));
  v.set_handler(VideoEvent::Started, with_self([](AdsController& a, const VideoEventInfo&) {
                  a.RewardedVideoAdStartedEvent();
                }));
  v.set_handler(VideoEvent::Ended, with_self([](AdsController& a, const VideoEventInfo&) {
                  a.RewardedVideoAdEndedEvent();
                }));
  v.set_handler(VideoEvent::Rewarded, with_self([](AdsController& a, const VideoEventInfo& e) {
                  a.RewardedVideoAdRewardedEvent(e.placement);
                }));
  v.set_handler(VideoEvent::ShowFailed, with_self([](AdsController& a, const VideoEventInfo& e) {
                  a.RewardedVideoAdShowFailedEvent(e.error);
                }));
  v.validate_integration();
}

void AdsController::on_destroy() {
  auto& v = eng::RewardedVideoService::instance();
  // Walks the enumerators from 0 to ShowFailed, so one added after ShowFailed would keep its
  // handler.
  for (int e = 0; e <= static_cast<int>(VideoEvent::ShowFailed); ++e)
    v.set_handler(static_cast<VideoEvent>(e), nullptr);
}

void AdsController::on_app_pause(bool paused) {
  eng::RewardedVideoService::instance().on_pause(paused);
}

void AdsController::Play_Reward() {
  // Counted before show, so an event raised from inside that call already finds the request.
  ++asked_;
  eng::RewardedVideoService::instance().show(eng::prefs().get_string("ads_placement"));
}

void AdsController::RewardedVideoAdRewardedEvent(const std::string& placement) {
  eng::log("Placement = " + placement);
  // After one request asked_ is 1 and the first reward sets paid_; a second is refused, as is one
  // arriving after the close has brought asked_ back to 0.
  if (asked_ <= 0 || paid_) {
    eng::log("a reward reported for no video asked for, or twice for one: nothing paid");
    return;
  }
  paid_ = true;
  // The reward follows the stored placement, not the name the service reports.
  grant_reward(eng::prefs().get_string("ads_placement"));
}

// Without the test for a positive count, a close with no request would take asked_ to -1; the next
// request would only raise it to 0, where its reward is refused.
void AdsController::RewardedVideoAdClosedEvent() {
  // Every video shown ends with its close, rewarded or not.
  if (asked_ > 0) --asked_;
  paid_ = false;
}

void AdsController::RewardedVideoAdShowFailedEvent(const std::string&) {
  // A failed show gives its request back, so a later stray reward can't be paid on it.
  if (asked_ > 0) --asked_;
}

void AdsController::describe(eng::TypeBuilder<AdsController>& t) {
  t.op("Play_Reward", &AdsController::Play_Reward);
}
ENG_COMPONENT(AdsController);

}  // namespace hv
