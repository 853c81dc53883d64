#pragma once
// The rewarded-video dispatcher of the persistent object: it starts the video service,
// asks for videos for the stored placement and grants the reward the placement names.
#include <string>

#include "engine/platform/rewarded_video.h"
#include "engine/scene/fwd.h"

namespace hv {

class AdsController : public eng::Component {
 public:
  void on_start() override;
  void on_app_pause(bool paused) override;
  void on_destroy() override;

  void Play_Reward();
  void RewardedVideoAdOpenedEvent() {}
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available) {}
  void RewardedVideoAdStartedEvent() {}
  void RewardedVideoAdEndedEvent() {}
  void RewardedVideoAdRewardedEvent(const std::string& placement);
  void RewardedVideoAdShowFailedEvent(const std::string& error);

  // The app key from data/settings.json ("ads_app_key").
  static std::string app_key();
  static void describe(eng::TypeBuilder<AdsController>& t);

 private:
  // Videos asked for and not yet over; whether the one showing has paid its reward. A
  // reward reported twice for one video, or for none asked, pays nothing.
  int asked_ = 0;
  bool paid_ = false;
};

}  // namespace hv
