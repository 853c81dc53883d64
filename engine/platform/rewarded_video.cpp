/*
 * Simulates video playback as a small state machine whose results reach callers only as queued
 * events. After init, show either queues a whole outcome at once or starts a countdown; pump
 * advances the countdown and then hands the queue to the handlers. Since emit only appends, no
 * handler runs inside init, show or player_closed, and nothing is delivered until pump is called.
 */
#include "engine/platform/rewarded_video.h"

#include "engine/platform/log.h"

namespace eng {

RewardedVideoService& RewardedVideoService::instance() {
  static RewardedVideoService s;
  return s;
}

void RewardedVideoService::init(const std::string& app_key, const std::string& units) {
  ++init_count_;
  // A refused key leaves an earlier good start in force: ready_ and key_ keep their values.
  if (app_key.size() != 8) {
    if (!ready_) log_problem("rewarded videos: the app key must have eight characters; no videos");
    return;
  }
  key_ = app_key;
  bool was = ready_;
  ready_ = true;
  log("rewarded videos: started for " + units);
  if (!was) emit(VideoEvent::AvailabilityChanged);
}

void RewardedVideoService::set_handler(VideoEvent e,
                                       std::function<void(const VideoEventInfo&)> fn) {
  // The enum value is the index, so handlers_ needs a slot for each VideoEvent. A new handler
  // replaces the old one, and an empty function stops delivery of that kind.
  handlers_[static_cast<int>(e)] = std::move(fn);
}

void RewardedVideoService::validate_integration() const {
  log(std::string("rewarded videos: ") + (ready_ ? "ready" : "not started") + ", key " +
      (key_.empty() ? "missing" : "set") + ", " + std::to_string(init_count_) + " start calls");
}

void RewardedVideoService::on_pause(bool paused) {
  paused_ = paused;
}

void RewardedVideoService::emit(VideoEvent e, const std::string& placement,
                                const std::string& error) {
  VideoEventInfo info;
  info.kind = e;
  info.placement = placement;
  // Readiness at the time of queueing, not of delivery.
  info.available = ready_;
  info.error = error;
  queue_.push_back(std::move(info));
}

void RewardedVideoService::show(const std::string& placement) {
  if (!ready_ || answer_ == Answer::Fail) {
    emit(VideoEvent::ShowFailed, placement, ready_ ? "no video to show" : "not started");
    return;
  }
  if (showing_) {
    emit(VideoEvent::ShowFailed, placement, "a video is already showing");
    return;
  }
  emit(VideoEvent::Opened, placement);
  emit(VideoEvent::Started, placement);
  if (answer_ == Answer::Complete) {
    emit(VideoEvent::Ended, placement);
    emit(VideoEvent::Rewarded, placement);
    emit(VideoEvent::Closed, placement);
  } else if (answer_ == Answer::Close) {
    emit(VideoEvent::Closed, placement);
  } else {
    showing_ = true;
    // Kept because the closing events are emitted later, by pump or player_closed.
    placement_ = placement;
    remaining_ = kVideoSeconds;
  }
}

void RewardedVideoService::player_closed() {
  if (!showing_) return;
  showing_ = false;
  emit(VideoEvent::Closed, placement_);  // closed early: no reward
}

void RewardedVideoService::pump(float real_seconds) {
  if (showing_ && !paused_) {
    // Pausing stops only the countdown; queued events still go out below. From 5 seconds with
    // steps of 2, remaining_ goes 3, 1, -1, and the third call ends the video.
    remaining_ -= real_seconds;
    if (remaining_ <= 0) {
      remaining_ = 0;
      showing_ = false;
      emit(VideoEvent::Ended, placement_);
      emit(VideoEvent::Rewarded, placement_);
      emit(VideoEvent::Closed, placement_);
    }
  }
  if (queue_.empty()) return;
  // Handlers may ask for more videos: deliver what was due before they ran.
  std::vector<VideoEventInfo> due;
  due.swap(queue_);
  for (const auto& e : due)
    if (auto& h = handlers_[static_cast<int>(e.kind)]) h(e);
}

void RewardedVideoService::reset() {
  queue_.clear();
  for (auto& h : handlers_) h = nullptr;
  answer_ = Answer::Player;
  ready_ = showing_ = paused_ = false;
  remaining_ = 0;
  placement_.clear();
  key_.clear();
  init_count_ = 0;
}

}  // namespace eng
