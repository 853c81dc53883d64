#pragma once
// The first-time player's tutorial: eighteen overlay blocks across the town, the first
// road and the garage. Progress is the stored "tutorial_stage", so a block that sends
// the player to another scene sets the next stage first and that scene reopens it.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/ui/widgets.h"

namespace hv {

// Phone blocks page through texts with a next button; hand blocks point at a control
// and wait until the player uses it.
#define HV_TUTORIAL_PHONE_BLOCKS(X) X(1) X(4) X(9) X(11) X(13) X(17) X(18)
#define HV_TUTORIAL_HAND_BLOCKS(X) X(2) X(3) X(5) X(6) X(7) X(8) X(10) X(12) X(14) X(15) X(16)

// The ringing phone of block 1: "call" shakes it, "dialog" calms it while it talks.
class TutorialPhone : public eng::Component {
 public:
  bool call = false;
  bool dialog = false;
  eng::ObjRef cue;  // "Tap to answer": shown, pulsing, while the phone rings
  void on_frame() override;
  static void describe(eng::TypeBuilder<TutorialPhone>& t);

 private:
  float t_ = 0;
  bool ringing_ = false;
  bool in_burst_ = false;
};

// A pointing hand: it stands below the first shown control of its list and, while
// "pointing", taps toward it.
class TutorialHand : public eng::Component {
 public:
  static constexpr float kShownScale = 0.6f;
  std::vector<eng::ObjRef> targets;  // set by the tutorial: its block's controls, then its way
  glm::vec2 offset{12, -30};         // canvas units from the middle of the control's lower edge
  bool pointing = false;
  void on_late_step() override;
  // The first control of the list that is on screen and can be pressed, or nullptr.
  eng::Object* shown_target() const;
  static void describe(eng::TypeBuilder<TutorialHand>& t);

 private:
  float t_ = 0;
  glm::vec2 home_{0};  // where the hand stands when none of its controls is shown
  bool has_home_ = false;
};

class TutorialController : public eng::Component {
 public:
  static constexpr int kBlocks = 18;
  static constexpr int kFinished = 999;

  std::vector<eng::ObjRef> blocks;   // block N's overlay at entry N-1
  eng::Ref<eng::Button> but_garage;  // the town's garage button; may be missing
  eng::ObjRef b1_img_coin;           // the flying coin of block 1 (copied)

#define HV_PHONE_FIELDS(n)       \
  eng::Ref<eng::Text> b##n##_t;  \
  eng::ObjRef b##n##_phone;      \
  eng::ObjRef b##n##_place_text; \
  eng::ObjRef b##n##_back;       \
  eng::ObjRef b##n##_but_next;
  HV_TUTORIAL_PHONE_BLOCKS(HV_PHONE_FIELDS)
#undef HV_PHONE_FIELDS
  // Each hand block's hand, and the controls it points at: using any of them (a click,
  // or a press for the blocks in press_blocks) calls the block's next operation. Its way:
  // the controls that lead to them when they are not on screen (a window to open first,
  // after a new start), pointed at in turn and bound to nothing.
#define HV_HAND_FIELDS(n)                   \
  eng::ObjRef b##n##_hand;                  \
  std::vector<eng::ObjRef> b##n##_controls; \
  std::vector<eng::ObjRef> b##n##_way;
  HV_TUTORIAL_HAND_BLOCKS(HV_HAND_FIELDS)
#undef HV_HAND_FIELDS
  std::vector<int32_t> press_blocks;  // blocks whose control is held (a pedal), not clicked

  // Called by the intro: opens block 1 for a new player (stage 0).
  void Tutorial_Start();

#define HV_BLOCK_OP(n) void Block_##n();
  // clang-format off
  HV_BLOCK_OP(1)
  HV_BLOCK_OP(2)
  HV_BLOCK_OP(3)
  HV_BLOCK_OP(4)
  HV_BLOCK_OP(5)
  HV_BLOCK_OP(6)
  HV_BLOCK_OP(7)
  HV_BLOCK_OP(8)
  HV_BLOCK_OP(9)
  HV_BLOCK_OP(10)
  HV_BLOCK_OP(11)
  HV_BLOCK_OP(12)
  HV_BLOCK_OP(13)
  HV_BLOCK_OP(14)
  HV_BLOCK_OP(15)
  HV_BLOCK_OP(16)
  HV_BLOCK_OP(17)
  HV_BLOCK_OP(18)
  // clang-format on
#undef HV_BLOCK_OP
  void Block_1_But_Phone();
#define HV_NEXT_OP(n) void Block_##n##_But_Next();
  HV_TUTORIAL_PHONE_BLOCKS(HV_NEXT_OP)
#undef HV_NEXT_OP
#define HV_HAND_OP(n) void Block_##n##_Next();
  HV_TUTORIAL_HAND_BLOCKS(HV_HAND_OP)
#undef HV_HAND_OP

  void on_wake() override;
  void on_start() override;
  void check_data(std::vector<std::pair<std::string, std::string>>& problems) const override;
  static void describe(eng::TypeBuilder<TutorialController>& t);

  // Private counters, readable by tests and the driver.
  int32_t click_count(int block) const {
    return block >= 1 && block <= kBlocks ? clicks_[block] : 0;
  }
  int32_t b7_click_count = 0;
  int32_t b1_coins_count = 0;

 private:
  struct PhoneParts {
    eng::Text* text;
    eng::Object *phone, *place_text, *back, *but_next;
  };
  PhoneParts phone_parts(int n) const;
  eng::Object* hand_of(int n) const;
  const std::vector<eng::ObjRef>* controls_of(int n) const;
  const std::vector<eng::ObjRef>* way_of(int n) const;
  bool control_full(int n) const;
  eng::Object* block(int n) const;
  void show_block(int n, bool on) const;
  void set_stage(int n) const;
  static int stage();
  static std::string tutorial_text(int k);
  void bind_controls();
  void garage_usable(bool on) const;

  void open_phone(int n);
  void phone_next(int n);
  void open_hand(int n, bool write_stage = true);
  // A start in the town in the middle of the tutorial: the block of the stage reached.
  void resume_in_town();
  // The way to the next delivery (the block 16 hand in the town), at the stage in force.
  void show_delivery_way();
  bool any_block_shown() const;
  void hand_next(int n);
  eng::Sequence phone_in(int n);
  eng::Sequence phone_out(int n);
  eng::Sequence hand_in(int n);
  eng::Sequence hand_out(int n);
  eng::Sequence block1_in();
  eng::Sequence coin_stream();
  eng::Sequence fly_coin(eng::ObjRef coin, int n);
  glm::vec3 gift_target() const;
  void hand_end_step(int n);
  void EndTutorial();

  std::array<int32_t, kBlocks + 1> clicks_{};     // pages shown so far, per phone block
  std::array<bool, kBlocks + 1> hand_leaving_{};  // a hand is shrinking: its next step is due
  std::array<int, kBlocks + 1> motion_{};         // bumped by each motion: a stale one stops
  int b1_phase_ = 0;                              // 0 closed, 1 ringing, 2 talking, 3 paying out
};

}  // namespace hv
