#pragma once
// Our rewarded-video service: asked to show a video for a placement, it plays a short
// sponsored screen and reports what happened through events, delivered on the main
// thread between frames. Tests and the driver can decide the next answers.
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class VideoEvent { Opened, Closed, AvailabilityChanged, Started, Ended, Rewarded, ShowFailed };

struct VideoEventInfo {
  VideoEvent kind = VideoEvent::Opened;
  std::string placement;   // for Rewarded: the placement the video was shown for
  bool available = false;  // for AvailabilityChanged
  std::string error;       // for ShowFailed
};

class RewardedVideoService {
 public:
  // How the next requests end: shown to the player (the default), or decided at once.
  enum class Answer { Player, Complete, Close, Fail };
  static constexpr float kVideoSeconds = 5.0f;

  static RewardedVideoService& instance();

  // Starts the service for the given ad units with the app key; a key that is not eight
  // characters is refused (and logged), and nothing will be shown.
  void init(const std::string& app_key, const std::string& units);
  int init_count() const { return init_count_; }
  bool ready() const { return ready_; }
  void set_handler(VideoEvent e, std::function<void(const VideoEventInfo&)> fn);
  // Logs what the service knows about its set-up.
  void validate_integration() const;
  void on_pause(bool paused);

  // Asks for a video; the answer comes later as events.
  void show(const std::string& placement);
  // Delivers due events; called once a frame between frames with real seconds.
  void pump(float real_seconds);

  void set_answer(Answer a) { answer_ = a; }
  Answer answer() const { return answer_; }
  // The sponsored screen: whether a video is showing, its time left, the player's close.
  bool showing() const { return showing_; }
  float remaining() const { return remaining_; }
  const std::string& showing_placement() const { return placement_; }
  void player_closed();
  // Forgets handlers and state (tests).
  void reset();

 private:
  void emit(VideoEvent e, const std::string& placement = {}, const std::string& error = {});
  std::vector<VideoEventInfo> queue_;
  std::function<void(const VideoEventInfo&)> handlers_[7];
  Answer answer_ = Answer::Player;
  bool ready_ = false, showing_ = false, paused_ = false;
  float remaining_ = 0;
  std::string placement_, key_;
  int init_count_ = 0;
};

}  // namespace eng
