/*
 * Leads the player through eighteen numbered blocks, each either a phone talk paged by a button or
 * a hand pointing at a control. The stored stage says where the player is, so the lesson survives
 * scene changes and restarts: on_start and resume_in_town read it and open a fitting block.
 * Opening a block starts a motion as a sequence; the closing motion opens the next block or leaves
 * that to an event from elsewhere in the game. Arrays indexed by block number hold press counts,
 * motion numbers and leaving flags, which keep repeated presses and overtaken motions from acting
 * twice.
 */
#include "shell/tutorial_controller.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "core/coin_flight.h"
#include "core/game_audio.h"
#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/platform/log.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "engine/store/pref_store.h"
#include "engine/ui/ui_system.h"
#include "land/territory_controller.h"
#include "shell/end_to_end.h"
#include "town/house_controller.h"

namespace hv {

namespace {

const char* const kStage = "tutorial_stage";
const char* const kComplete = "tutorial_complite";

constexpr float kOverlayAlpha = 0.55f;
constexpr float kFade = 0.4f;
constexpr float kPhoneIn = 0.8f;
constexpr float kPhoneOut = 0.4f;
constexpr float kSpeech = 0.4f;
constexpr float kHand = 0.3f;
constexpr float kHandScale = TutorialHand::kShownScale;
const glm::vec3 kPhoneAway{600, -170, 0};
const glm::vec3 kPhoneShown{316, -170, 0};
const glm::vec3 kCallAway{600, -15, 0};
const glm::vec3 kCallRinging{0, -15, 0};
const glm::vec3 kCallTalking{134, -15, 0};
const glm::vec3 kCoinStart{134, -16, 0};
const glm::vec3 kCoinEnd{223.9f, 203.1f, 0};
constexpr int kCoinsBeforeGift = 10;
constexpr float kGift = 3000;
constexpr int kTerritories = 12;
constexpr int kTownIndex = 0;
constexpr int kGarageIndex = 1;
constexpr int kTutorialTruck = 10;
constexpr int kFirstRoadIndex = 2;

// The texts of a phone block, in paging order; one press past the last closes it.
struct PhoneScript {
  // The numbers end the localisation keys: 4 is the text "tutorial_4".
  int block;
  std::vector<int> texts;
};
const std::vector<PhoneScript>& phone_scripts() {
  static const std::vector<PhoneScript> s = {{1, {1, 2, 3}},    {4, {4, 5}}, {9, {6, 7, 8}},
                                             {11, {9, 10}},     {13, {11}},  {17, {12, 13}},
                                             {18, {14, 15, 16}}};
  return s;
}
// Null for a block without a script. open_phone and phone_next use the result directly, so they
// may be called only for blocks in the list above.
const PhoneScript* script_of(int block) {
  for (const PhoneScript& s : phone_scripts())
    if (s.block == block) return &s;
  return nullptr;
}

// These helpers do nothing for a null object, so a block that lacks a part in some scene still
// runs through its steps.
void show(eng::Object* o, bool on) {
  if (o) o->set_active(on);
}
void scale_to(eng::Object* o, float s) {
  if (o) o->set_local_scale(glm::vec3(s));
}
void move_to(eng::Object* o, const glm::vec3& p) {
  if (o) o->set_local_position(p);
}
eng::Image* image_of(eng::Object* o) {
  return o ? o->get<eng::Image>() : nullptr;
}
void alpha_to(eng::Object* o, float a) {
  if (eng::Image* img = image_of(o)) img->set_alpha(a);
}
void fade(eng::Object* o, float a, float seconds) {
  if (eng::Image* img = image_of(o)) eng::tween_alpha(*img, a, seconds);
}
void slide(eng::Object* o, const glm::vec3& to, float seconds) {
  if (o) eng::tween_local_position(*o, to, seconds, eng::Ease::ExpoInOut);
}
void grow(eng::Object* o, float s, float seconds, eng::Ease e = eng::Ease::QuadOut) {
  if (o) eng::tween_scale(*o, glm::vec3(s), seconds, e);
}

}  // namespace

// ---- the phone and the hand ------------------------------------------------------

void TutorialPhone::on_frame() {
  // call starts the ringing and dialog ends it. in_burst_ is cleared on each change, so the first
  // burst of a new ringing is heard even if the last one was cut off in the middle.
  const bool ringing = call && !dialog;
  if (ringing != ringing_) {
    ringing_ = ringing;
    in_burst_ = false;
    if (eng::Object* c = cue.get()) c->set_active(ringing);
  }
  if (ringing) {
    t_ += world().time().delta();
    // Rings in bursts: a fast shake for half of every 1.2 s, each burst heard.
    bool burst = std::fmod(t_, 1.2f) < 0.6f;
    // in_burst_ still holds the previous frame's state here, so the sound plays only on the frame
    // that enters a burst.
    if (burst && !in_burst_) play_sound("phone_ring", 0.8f);
    in_burst_ = burst;
    // At t_ = 1.3 the remainder is 0.1, inside the second burst, and the phone swings up to 9 each
    // way, seven times a second. At 0.7 it hangs still.
    float a = burst ? 9.0f * std::sin(t_ * glm::two_pi<float>() * 7.0f) : 0.0f;
    object().set_local_euler({0, 0, a});
    // The cue breathes in size: it stays solid, as a button to press does.
    if (eng::Object* c = cue.get())
      c->set_local_scale(glm::vec3(1.03f + 0.03f * std::cos(t_ * 4.0f)));
  } else if (t_ != 0) {
    // Runs once after the ringing stops: the phone is set upright, and the next ringing begins at
    // the start of a burst.
    t_ = 0;
    object().set_local_euler({0, 0, 0});
  }
}

void TutorialPhone::describe(eng::TypeBuilder<TutorialPhone>& t) {
  t.field("call", &TutorialPhone::call)
      .field("dialog", &TutorialPhone::dialog)
      .field("cue", &TutorialPhone::cue);
}
ENG_COMPONENT(TutorialPhone);

// The list is searched in order and the first usable control wins. bind_controls puts a block's
// _controls before its _way, so the hand turns to a _way entry only while none of the controls
// themselves can be used.
eng::Object* TutorialHand::shown_target() const {
  eng::UiSystem* ui = eng::UiSystem::current();
  for (const eng::ObjRef& r : targets) {
    eng::Object* o = r.get();
    if (!o || !o->active_in_hierarchy()) continue;
    // A greyed control is not the next step (a buy button before any crate is chosen).
    if (eng::Button* b = o->get<eng::Button>(); b && !b->interactable) continue;
    // Nor is one slid off the screen (the house window's rows behind the resource shop).
    if (ui) {
      // A control for which the UI has no item cannot be measured, so it is accepted as it is.
      if (const eng::UiItem* it = ui->item_of(o->id())) {
        glm::vec2 c = it->rect.centre();
        glm::vec2 screen(ui->screen_size());
        if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
      }
    }
    return o;
  }
  return nullptr;
}

void TutorialHand::on_late_step() {
  // The place is worked out afresh on each late step, so the hand follows a control that moves and
  // changes over when another becomes the target. home_ is taken once, before the hand is first
  // moved, and is where it returns when there is no usable target.
  if (!has_home_) {
    home_ = glm::vec2(object().local_position());
    has_home_ = true;
  }
  glm::vec2 base = home_;
  glm::vec2 room(1e9f);  // how far from the block's middle the hand may stand
  eng::UiSystem* ui = eng::UiSystem::current();
  eng::Object* target = shown_target();
  eng::Object* parent = object().parent();
  if (ui && target && parent) {
    const eng::UiItem* at = ui->item_of(target->id());
    const eng::UiItem* frame = ui->item_of(parent->id());
    if (at && frame && frame->scale > 0) {
      // Window pixels (origin top-left) into the block's canvas units (y up).
      // The fingertip goes to the control's lower edge, so its label stays readable.
      glm::vec2 c = at->rect.centre(), f = frame->rect.centre();
      c.y += at->rect.h * 0.5f;
      // With the block's centre at (960, 540), scale 2, and a control centred at (1160, 700) that
      // is 80 high, c.y becomes 740 and the base is (100, -100) plus the offset.
      base = glm::vec2((c.x - f.x) / frame->scale, (f.y - c.y) / frame->scale) + offset;
      // A control at the screen's edge (the pedals): the hand stays in view, over its lower part.
      glm::vec2 half(0);
      if (auto* rt = object().get<eng::RectTransform>())
        half = rt->size * TutorialHand::kShownScale * 0.5f;
      // Half the hand at its shown scale is kept free at each edge: in a frame 1920 wide at scale
      // 2, the hand's middle may stand up to 480 units from the centre, less half its own width.
      room = glm::vec2(frame->rect.w, frame->rect.h) / frame->scale * 0.5f - half;
    }
  }
  float tap = 0;
  if (pointing) {
    t_ += world().time().delta();
    // Swings between 0 and 10 units, 1.6 times a second. It is subtracted before the clamp below,
    // so the tap cannot carry the hand past the edge either.
    tap = 10.0f * (0.5f + 0.5f * std::sin(t_ * glm::two_pi<float>() * 1.6f));
  }
  glm::vec2 place = glm::clamp(base - glm::vec2(0, tap), -room, room);
  object().set_local_position({place.x, place.y, 0});
}

void TutorialHand::describe(eng::TypeBuilder<TutorialHand>& t) {
  t.field("targets", &TutorialHand::targets)
      .field("offset", &TutorialHand::offset)
      .field("pointing", &TutorialHand::pointing);
}
ENG_COMPONENT(TutorialHand);

// ---- parts of the blocks -----------------------------------------------------------

TutorialController::PhoneParts TutorialController::phone_parts(int n) const {
  // The macro list turns into one case per phone block, with the number pasted into the field
  // names: block 4 reads b4_t, b4_phone and so on. The pointers are raw, so a sequence must not
  // keep using them across a wait.
  switch (n) {
#define HV_PHONE_CASE(k)                                                                    \
  case k:                                                                                   \
    return {b##k##_t.get(), b##k##_phone.get(), b##k##_place_text.get(), b##k##_back.get(), \
            b##k##_but_next.get()};
    HV_TUTORIAL_PHONE_BLOCKS(HV_PHONE_CASE)
#undef HV_PHONE_CASE
    default:
      return {nullptr, nullptr, nullptr, nullptr, nullptr};
  }
}

eng::Object* TutorialController::hand_of(int n) const {
  switch (n) {
#define HV_HAND_CASE(k) \
  case k:               \
    return b##k##_hand.get();
    HV_TUTORIAL_HAND_BLOCKS(HV_HAND_CASE)
#undef HV_HAND_CASE
    default:
      return nullptr;
  }
}

// Null for a block without a hand, which is how bind_controls passes over the phone blocks.
const std::vector<eng::ObjRef>* TutorialController::controls_of(int n) const {
  switch (n) {
#define HV_CONTROLS_CASE(k) \
  case k:                   \
    return &b##k##_controls;
    HV_TUTORIAL_HAND_BLOCKS(HV_CONTROLS_CASE)
#undef HV_CONTROLS_CASE
    default:
      return nullptr;
  }
}

const std::vector<eng::ObjRef>* TutorialController::way_of(int n) const {
  switch (n) {
#define HV_WAY_CASE(k) \
  case k:              \
    return &b##k##_way;
    HV_TUTORIAL_HAND_BLOCKS(HV_WAY_CASE)
#undef HV_WAY_CASE
    default:
      return nullptr;
  }
}

// Blocks count from 1 and the list from 0, so block 18 is blocks[17]. A number outside the list
// gives null.
eng::Object* TutorialController::block(int n) const {
  if (n < 1 || n > static_cast<int>(blocks.size())) return nullptr;
  return blocks[static_cast<size_t>(n - 1)].get();
}

void TutorialController::show_block(int n, bool on) const {
  eng::Object* b = block(n);
  if (!b) {
    eng::log_problem("Tutorial: block " + std::to_string(n) + " has no overlay in this scene");
    return;
  }
  b->set_active(on);
}

void TutorialController::set_stage(int n) const {
  eng::prefs().set_int(kStage, n);
}
int TutorialController::stage() {
  return eng::prefs().get_int(kStage);
}

// A missing Localisation or an unknown key gives an empty string, so the phone shows no words but
// its paging still works.
std::string TutorialController::tutorial_text(int k) {
  Localisation* loc = game_component<Localisation>();
  const std::string* s = loc ? loc->curr_text("tutorial_" + std::to_string(k)) : nullptr;
  return s ? *s : std::string();
}

void TutorialController::garage_usable(bool on) const {
  if (eng::Button* b = but_garage.get()) b->interactable = on;
}

// Every hand block's controls call its next operation, on top of what they do already.
void TutorialController::bind_controls() {
  // Bindings are added to whatever the buttons already hold and are not taken off again, so this
  // has to run once per scene object, as on_wake does. A second run would call each step twice per
  // press.
  for (int n = 1; n <= kBlocks; ++n) {
    const std::vector<eng::ObjRef>* controls = controls_of(n);
    if (!controls) continue;
    if (eng::Object* h = hand_of(n))
      if (TutorialHand* hand = h->get<TutorialHand>()) {
        hand->targets = *controls;
        const std::vector<eng::ObjRef>* way = way_of(n);
        if (way) hand->targets.insert(hand->targets.end(), way->begin(), way->end());
      }
    // Blocks listed in press_blocks are bound to on_press, the others to on_click.
    bool held = false;
    for (int32_t p : press_blocks) held = held || p == n;
    for (const eng::ObjRef& r : *controls) {
      eng::Object* o = r.get();
      eng::Button* b = o ? o->get<eng::Button>() : nullptr;
      if (!b) {
        eng::log_problem("Tutorial: a control of block " + std::to_string(n) + " is no button");
        continue;
      }
      // The binding names its call as text. The strings built here must match the component name
      // and the operations registered in describe(), such as Block_5_Next, or the press will not
      // reach the lesson.
      eng::Binding call;
      call.target = eng::ObjRef(&object());
      call.component = "TutorialController";
      call.call = "Block_" + std::to_string(n) + "_Next";
      (held ? b->on_press : b->on_click).push_back(std::move(call));
    }
  }
}

void TutorialController::on_wake() {
  bind_controls();
}

// Resumption: the block that a scene change interrupted opens in the scene it led to.
void TutorialController::on_start() {
  // Stages 9, 13 and 16 were stored by the hand blocks before them, at the moment their control
  // was used, so the newly loaded scene finds them here. s is read once, before an opened block
  // can change the stored stage.
  int s = stage();
  int index = world().current_scene_index();
  if (s == 9 && index == kFirstRoadIndex) Block_9();
  if (s == 13 && index == kGarageIndex) Block_13();
  if (s == 16 && index == kFirstRoadIndex) Block_16();
  if (index == kTownIndex) resume_in_town();
  // From stage 15 the garage button is off until the tutorial is complete; up to stage 14 it stays
  // usable, since the lesson itself still goes through the garage.
  if (but_garage) garage_usable(s < 15 || eng::prefs().get_int(kComplete) != 0);
  eng::log("Tutorial = " + std::to_string(eng::prefs().get_int(kComplete)));
}

void TutorialController::Tutorial_Start() {
  eng::PrefStore& p = eng::prefs();
  if (p.get_int(kStage) == 0) {
    Block_1();
    return;
  }
  if (!p.has(kComplete, eng::PrefType::Int)) p.set_int(kComplete, 0);
  // A tutorial left in the middle goes on where it was (the town's start opens the block
  // under the title screen; this finds it open).
  if (world().current_scene_index() == kTownIndex) resume_in_town();
}

// Asks for each block's own flag, not for its visibility, so a block under a hidden parent counts
// as open and is not opened a second time.
bool TutorialController::any_block_shown() const {
  for (int n = 1; n <= kBlocks; ++n)
    if (eng::Object* b = block(n); b && b->active_self()) return true;
  return false;
}

namespace {
// The town's plots, shown or not.
std::vector<HouseController*> town_houses(eng::World& w) {
  std::vector<HouseController*> all;
  for (eng::Object* r : w.roots()) r->get_all_in_children(all, true);
  return all;
}
}  // namespace

void TutorialController::resume_in_town() {
  // Both on_start and Tutorial_Start can come here during one visit to the town; the test for an
  // open block lets only the first of them act. Each case picks the step that can still be done
  // from the town, which is not always the block with the stored number.
  eng::PrefStore& p = eng::prefs();
  if (p.get_int(kComplete) == 1 || any_block_shown()) return;
  auto houses = town_houses(world());
  auto any = [&](auto&& pred) {
    for (HouseController* h : houses)
      if (pred(*h)) return true;
    return false;
  };
  // The truck of the garage's lesson, taken: the garage part is done.
  bool truck_taken = GameController::active_car_id != 0;
  switch (stage()) {
    case 1:
      Block_1();  // the gift moves the stage on in the frame it is paid: not paid yet
      break;
    case 2:
      Block_2();
      break;
    case 3:
      // Bought just before the quit: the house is there, the next block follows.
      if (any([](const HouseController& h) { return h.house_buying && !h.vip_house; }))
        Block_4();
      else
        Block_3();
      break;
    case 4:
      Block_4();
      break;
    case 5:
      Block_5();
      break;
    case 6:
      Block_6();
      break;
    case 7:
      Block_7();
      break;
    case 8:
      Block_8();
      break;
    case 9:
      // The first delivery never reached the finish (a quit or a crash on the road): the
      // lesson goes back to the site window and the crates.
      Block_5();
      break;
    // Block 10 belongs to the finish of the road. Back in the town its step is over, so stage 10
    // goes on with the talk of block 11.
    case 10:
    case 11:
      Block_11();
      break;
    case 12:
      Block_12();
      break;
    case 13:
    case 14:
      // Without the truck the garage visit has to be made again, so the lesson returns to block
      // 12. With it, stages 13 and 14 fall through and are raised to 16, just like stage 15.
      if (!truck_taken) {
        Block_12();
        break;
      }
      [[fallthrough]];
    case 15:
      set_stage(16);
      show_delivery_way();
      break;
    case 16:
      show_delivery_way();
      break;
    case 17:
      // The house is being built: the last block follows its construction. Otherwise the
      // crates still missing have to come first.
      if (!any([](const HouseController& h) { return h.constructing(); })) show_delivery_way();
      break;
    case 18:
      Block_18();
      break;
    default:
      break;
  }
}

void TutorialController::show_delivery_way() {
  // The stage is left as it is. At stage 17 the hand of block 16 is therefore only a pointer:
  // hand_next ignores a press whose block is not the stored stage, and the wait for the finished
  // house goes on.
  open_hand(16, false);
}

// ---- phone blocks ------------------------------------------------------------------

eng::Sequence TutorialController::phone_in(int n) {
  PhoneParts p = phone_parts(n);
  // Raw pointers serve up to the first wait. After it the parts are asked for again through
  // references, since the scene may have changed in the meantime.
  eng::ObjRef back(p.back), phone(p.phone), place(p.place_text);
  // Each motion of a block takes the next number. If phone_out starts while this one waits, the
  // numbers differ and this sequence ends without pulling the phone back in. Undisturbed, the
  // entry takes 0.8 s for the phone and 0.4 s for the speech.
  int epoch = ++motion_[n];
  alpha_to(p.back, 0);
  fade(p.back, kOverlayAlpha, kFade);
  move_to(p.phone, kPhoneAway);
  scale_to(p.place_text, 0);
  slide(p.phone, kPhoneShown, kPhoneIn);
  co_await eng::wait_seconds(kPhoneIn);
  if (epoch != motion_[n]) co_return;
  // Tweens can be cleared by others: the end of each motion is made sure of here.
  move_to(phone.get(), kPhoneShown);
  alpha_to(back.get(), kOverlayAlpha);
  grow(place.get(), 1, kSpeech);
  co_await eng::wait_seconds(kSpeech);
  if (epoch != motion_[n]) co_return;
  scale_to(place.get(), 1);
}

eng::Sequence TutorialController::phone_out(int n) {
  PhoneParts p = phone_parts(n);
  eng::ObjRef back(p.back), phone(p.phone), place(p.place_text);
  int epoch = ++motion_[n];
  fade(p.back, 0, kFade);
  slide(p.phone, kPhoneAway, kPhoneOut);
  grow(p.place_text, 0, kSpeech);
  co_await eng::wait_seconds(kPhoneOut);
  if (epoch != motion_[n]) co_return;
  move_to(phone.get(), kPhoneAway);
  scale_to(place.get(), 0);
  alpha_to(back.get(), 0);
  // The following block opens before this overlay is hidden, and writes its own stage. After 9 and
  // 17 the stage stays put, because finish_reached and house_built compare it with exactly those
  // numbers before they open blocks 10 and 18.
  switch (n) {
    case 4:
      Block_5();
      break;
    case 11:
      Block_12();
      break;
    case 13:
      Block_14();
      break;
    case 18:
      EndTutorial();
      break;
    default:
      break;  // 9 and 17 wait for the finish line and the construction
  }
  show_block(n, false);
}

void TutorialController::open_phone(int n) {
  const PhoneScript* s = script_of(n);
  // The stage is stored when the talk opens, not when it ends, so a quit in the middle does not
  // skip it: the next start finds this stage and decides from there.
  set_stage(n);
  show_block(n, true);
  start_sequence(phone_in(n));
  if (eng::Text* t = phone_parts(n).text) t->set(tutorial_text(s->texts.front()));
  // The first text is already showing, so the count starts at 1. A count below 1 tells phone_next
  // that the talk has not been opened.
  clicks_[n] = 1;
}

void TutorialController::phone_next(int n) {
  const PhoneScript* s = script_of(n);
  int32_t& count = clicks_[n];
  // Block 4 has two texts, so close_at is 3. The first press makes the count 2 and shows text 5,
  // the second makes it 3 and sends the phone away, and further presses are turned back by the
  // test below.
  int close_at = static_cast<int>(s->texts.size()) + 1;
  // Not open in this scene, or closed already: the press does nothing.
  if (count < 1 || count >= close_at) return;
  ++count;
  if (count < close_at) {
    if (eng::Text* t = phone_parts(n).text)
      t->set(tutorial_text(s->texts[static_cast<size_t>(count - 1)]));
    return;
  }
  start_sequence(phone_out(n));
}

// One method without arguments per block, so that a binding, a port or a registered operation can
// name a single block; the work is in open_phone and phone_next.
void TutorialController::Block_4() {
  open_phone(4);
}
void TutorialController::Block_9() {
  open_phone(9);
}
void TutorialController::Block_11() {
  open_phone(11);
}
void TutorialController::Block_13() {
  open_phone(13);
}
void TutorialController::Block_17() {
  open_phone(17);
}
void TutorialController::Block_18() {
  open_phone(18);
}
void TutorialController::Block_4_But_Next() {
  phone_next(4);
}
void TutorialController::Block_9_But_Next() {
  phone_next(9);
}
void TutorialController::Block_11_But_Next() {
  phone_next(11);
}
void TutorialController::Block_13_But_Next() {
  phone_next(13);
}
void TutorialController::Block_17_But_Next() {
  phone_next(17);
}
void TutorialController::Block_18_But_Next() {
  phone_next(18);
}

// ---- block 1: the call and the gift --------------------------------------------------

eng::Sequence TutorialController::block1_in() {
  PhoneParts p = phone_parts(1);
  eng::ObjRef back(p.back), phone(p.phone);
  // Unlike the other talks, this one stops in the middle of the screen and waits to be answered,
  // so call is set only once the phone has arrived. A tap during the slide raises motion_[1], and
  // the sequence then ends without starting the ringing.
  int epoch = ++motion_[1];
  alpha_to(p.back, 0);
  fade(p.back, kOverlayAlpha, kFade);
  move_to(p.phone, kCallAway);
  slide(p.phone, kCallRinging, kPhoneIn);
  co_await eng::wait_seconds(kPhoneIn);
  if (epoch != motion_[1]) co_return;
  move_to(phone.get(), kCallRinging);
  alpha_to(back.get(), kOverlayAlpha);
  if (eng::Object* o = phone.get())
    if (TutorialPhone* ring = o->get<TutorialPhone>()) ring->call = true;
}

void TutorialController::Block_1() {
  PhoneParts p = phone_parts(1);
  set_stage(1);
  show_block(1, true);
  // The text and its button stay hidden until the call is answered; Block_1_But_Phone shows them.
  show(p.but_next, false);
  show(p.place_text, false);
  if (p.phone)
    if (TutorialPhone* ring = p.phone->get<TutorialPhone>()) ring->call = ring->dialog = false;
  // The phase is 1 for the call, 2 for the talk, 3 for the coins and 0 once the block is closed.
  // The phone's button acts only in phase 1 and the next button only in phase 2.
  b1_phase_ = 1;
  clicks_[1] = 0;
  start_sequence(block1_in());
}

void TutorialController::Block_1_But_Phone() {
  // Only the ringing phone answers: a second tap must not restart the talk or the gift.
  if (b1_phase_ != 1) return;
  b1_phase_ = 2;
  // Ends a block1_in that is still waiting, which would otherwise put the phone back in the middle
  // of the screen.
  ++motion_[1];
  PhoneParts p = phone_parts(1);
  show(p.but_next, true);
  show(p.place_text, true);
  slide(p.phone, kCallTalking, kPhoneOut);
  scale_to(p.place_text, 0);
  grow(p.place_text, 1, kSpeech);
  if (p.text) p.text->set(tutorial_text(1));
  clicks_[1] = 1;
  if (p.phone)
    if (TutorialPhone* ring = p.phone->get<TutorialPhone>()) ring->dialog = true;
  // The tweens' ends, made sure of.
  start_sequence([](eng::ObjRef phone, eng::ObjRef place, eng::ObjRef back) -> eng::Sequence {
    // The references are parameters and not captures: a coroutine keeps copies of its parameters,
    // while captures would vanish with the temporary lambda at the first wait. One wait serves
    // both tweens, because kPhoneOut and kSpeech are both 0.4 s.
    co_await eng::wait_seconds(kSpeech);
    move_to(phone.get(), kCallTalking);
    scale_to(place.get(), 1);
    alpha_to(back.get(), kOverlayAlpha);
  }(eng::ObjRef(p.phone), eng::ObjRef(p.place_text), eng::ObjRef(p.back)));
}

void TutorialController::Block_1_But_Next() {
  if (b1_phase_ != 2) return;
  PhoneParts p = phone_parts(1);
  int32_t& count = clicks_[1];
  // Answering left the count at 1, so two presses show texts 2 and 3, and the third makes it 4 and
  // starts the coins.
  ++count;
  if (count <= 3) {
    if (p.text) p.text->set(tutorial_text(count));
    return;
  }
  show(p.but_next, false);
  b1_phase_ = 3;
  start_sequence(coin_stream());
}

// Where the wallet on screen stands in block 1's own units; the design's spot without one.
glm::vec3 TutorialController::gift_target() const {
  glm::vec2 at;
  eng::UiSystem* ui = eng::UiSystem::current();
  eng::Object* b = block(1);
  const eng::UiItem* frame = ui && b ? ui->item_of(b->id()) : nullptr;
  // The same change from window pixels to canvas units as for the hand, with y turned over. At
  // scale 2, a wallet 200 pixels right of the block's centre and 100 above it gives (100, 50).
  if (!frame || frame->scale <= 0 || !wallet_screen_point(Currency::money, &at)) return kCoinEnd;
  glm::vec2 f = frame->rect.centre();
  return {(at.x - f.x) / frame->scale, (f.y - at.y) / frame->scale, 0};
}

eng::Sequence TutorialController::fly_coin(eng::ObjRef coin, int n) {
  // The coin grows to twice its size in 0.2 s, then shrinks to 1 on its 0.4 s way to the wallet.
  // The target is worked out at take-off, and the coin is looked up again after each wait.
  if (eng::Object* c = coin.get()) grow(c, 2, 0.2f, eng::Ease::ExpoInOut);
  co_await eng::wait_seconds(0.2f);
  if (eng::Object* c = coin.get()) {
    scale_to(c, 2);
    slide(c, gift_target(), 0.4f);
    grow(c, 1, 0.4f);
  }
  co_await eng::wait_seconds(0.4f);
  // n is the coin's place in the stream, so from the first coin to the eleventh the last argument
  // climbs from 1.0 to 1.3.
  play_sound("coin", 0.4f, 1.0f + 0.03f * static_cast<float>(n));
  if (eng::Object* c = coin.get()) world().destroy(c);
}

eng::Sequence TutorialController::coin_stream() {
  // From a count of 0 the loop makes eleven passes, since a count of 10 still continues, and the
  // gift follows after about 1.1 s. Each coin flies for 0.6 s in a sequence of its own, so several
  // are in the air at once. The count rises even when no coin could be made, so the gift does not
  // depend on the picture.
  while (true) {
    co_await eng::wait_seconds(0.1f);
    eng::Object* parent = block(1);
    eng::Object* proto = b1_img_coin.get();
    if (parent && proto) {
      // A fresh coin like the model one: its size and picture.
      eng::Object* c = world().create(proto->name() + "(Clone)", parent);
      auto* rt = c->add<eng::RectTransform>();
      if (auto* prt = proto->get<eng::RectTransform>()) {
        rt->anchor_min = prt->anchor_min;
        rt->anchor_max = prt->anchor_max;
        rt->pivot = prt->pivot;
        rt->size = prt->size;
      }
      auto* img = c->add<eng::Image>();
      if (eng::Image* pimg = image_of(proto)) {
        img->sprite = pimg->sprite;
        img->color = pimg->color;
      }
      // A flying coin must not catch presses meant for what lies under it.
      img->raycast_target = false;
      c->set_local_position(kCoinStart);
      c->set_local_scale(glm::vec3(0));
      start_sequence(fly_coin(eng::ObjRef(c), b1_coins_count));
    }
    ++b1_coins_count;
    if (b1_coins_count <= kCoinsBeforeGift) continue;
    break;
  }
  GameController::money += kGift;
  count_up(kGift, 0.8f);  // the wallet counts the gift up as the last coins land
  play_sound("coins");
  if (GameController* gc = game_component<GameController>()) gc->Save();
  // Stored with the gift, in one frame: a quit from here on never pays it again.
  set_stage(2);
  eng::log("Tutorial gift: 3000");
  co_await eng::wait_seconds(1.0f);
  PhoneParts p = phone_parts(1);
  eng::ObjRef back(p.back), phone(p.phone), place(p.place_text);
  fade(p.back, 0, kFade);
  slide(p.phone, kCallAway, kPhoneOut);
  grow(p.place_text, 0, kSpeech);
  co_await eng::wait_seconds(kPhoneOut);
  move_to(phone.get(), kCallAway);
  scale_to(place.get(), 0);
  alpha_to(back.get(), 0);
  show_block(1, false);
  b1_phase_ = 0;
  Block_2();
}

// ---- hand blocks ---------------------------------------------------------------------

eng::Sequence TutorialController::hand_in(int n) {
  eng::ObjRef h(hand_of(n));
  // Works like the number in phone_in: if hand_out begins during the 0.3 s of growth, this
  // sequence ends. pointing stays off until then, so the tapping starts only with the hand at full
  // size.
  int epoch = ++motion_[n];
  if (eng::Object* o = h.get()) {
    if (TutorialHand* hand = o->get<TutorialHand>()) hand->pointing = false;
    o->set_active(true);
    o->set_local_scale(glm::vec3(0));
    grow(o, kHandScale, kHand);
  }
  co_await eng::wait_seconds(kHand);
  if (epoch != motion_[n]) co_return;
  if (eng::Object* o = h.get()) {
    o->set_local_scale(glm::vec3(kHandScale));
    if (TutorialHand* hand = o->get<TutorialHand>()) hand->pointing = true;
  }
}

eng::Sequence TutorialController::hand_out(int n) {
  eng::ObjRef h(hand_of(n));
  // Ends a hand_in that is still waiting, which would otherwise bring the shrinking hand back to
  // full size and set it tapping.
  ++motion_[n];
  if (eng::Object* o = h.get()) {
    if (TutorialHand* hand = o->get<TutorialHand>()) hand->pointing = false;
    grow(o, 0, kHand);
  }
  co_await eng::wait_seconds(kHand);
  scale_to(h.get(), 0);
  hand_end_step(n);
}

void TutorialController::open_hand(int n, bool write_stage) {
  // The step of block 12 goes through this button, so it has to take presses whatever state it was
  // left in.
  if (n == 12) garage_usable(true);
  // The truck of the garage's lesson is already the active one: nothing to activate.
  if (n == 14 && GameController::active_car_id == kTutorialTruck) {
    set_stage(15);
    Block_15();
    return;
  }
  if (write_stage) set_stage(n);
  show_block(n, true);
  // Clears what an earlier use of this block may have left, or hand_next would ignore its control.
  hand_leaving_[n] = false;
  start_sequence(hand_in(n));
}

void TutorialController::hand_next(int n) {
  if (n == 7) ++b7_click_count;
  // The bindings stay on the controls after their block is over, so ordinary presses arrive here
  // too. Only the block whose number is the stored stage reacts.
  if (stage() != n) return;
  // Block 7 wants ten presses: the ninth returns here and the tenth goes on. A control that no
  // longer takes presses ends the block earlier, as ten could then never be reached.
  if (n == 7 && b7_click_count < 10 && !control_full(7)) return;
  // A second use while the hand shrinks (a double tap, two bindings) must not open the
  // next block twice.
  if (hand_leaving_[n]) return;
  hand_leaving_[n] = true;
  // Stored now and not after the 0.3 s of shrinking: the press that ends these blocks can also
  // lead to another scene, and hand_out might not reach its end before this one is gone.
  if (n == 8) set_stage(9);
  if (n == 12) set_stage(13);
  if (n == 15) set_stage(16);
  start_sequence(hand_out(n));
}

bool TutorialController::control_full(int n) const {
  // The plus takes no more crates (the truck or the material is at its limit): the load
  // is as big as it gets, so the lesson goes on.
  const std::vector<eng::ObjRef>* c = controls_of(n);
  // Only the first control is judged, so the order of a block's _controls matters. One that is
  // hidden does not count as full.
  if (!c || c->empty()) return false;
  eng::Object* o = c->front().get();
  eng::Button* b = o ? o->get<eng::Button>() : nullptr;
  return b && o->active_in_hierarchy() && !b->interactable;
}

void TutorialController::hand_end_step(int n) {
  // Lets the block be used again if the lesson comes back to it, as stage 9 in the town does with
  // block 5.
  hand_leaving_[n] = false;
  if (n == 8) set_stage(9);
  if (n == 10) set_stage(11);
  show_block(n, false);
  // Here the finished block is hidden first and the next one opened after it, the other way round
  // from phone_out. The steps lead from hand to hand or over to a talk: 7 opens 8, while 8 opens
  // the talk of block 9.
  switch (n) {
    case 2:
      Block_3();
      break;
    case 3:
      Block_4();
      break;
    case 5:
      Block_6();
      break;
    case 6:
      Block_7();
      break;
    case 7:
      Block_8();
      break;
    case 8:
      Block_9();
      break;
    case 10:
      Block_11();
      break;
    case 12:
      Block_13();
      break;
    case 14:
      Block_15();
      break;
    case 15:
      Block_16();
      break;
    case 16:
      Block_17();
      break;
    default:
      break;
  }
}

// The same thin wrappers as for the phone blocks: Block_N opens a hand through open_hand, and
// Block_N_Next, bound by bind_controls or called from a port, reports its control as used.
void TutorialController::Block_2() {
  open_hand(2);
}
void TutorialController::Block_3() {
  open_hand(3);
}
void TutorialController::Block_5() {
  open_hand(5);
}
void TutorialController::Block_6() {
  open_hand(6);
}
void TutorialController::Block_7() {
  open_hand(7);
}
void TutorialController::Block_8() {
  open_hand(8);
}
void TutorialController::Block_10() {
  open_hand(10);
}
void TutorialController::Block_12() {
  open_hand(12);
}
void TutorialController::Block_14() {
  open_hand(14);
}
void TutorialController::Block_15() {
  open_hand(15);
}
void TutorialController::Block_16() {
  open_hand(16);
}
void TutorialController::Block_2_Next() {
  hand_next(2);
}
void TutorialController::Block_3_Next() {
  hand_next(3);
}
void TutorialController::Block_5_Next() {
  hand_next(5);
}
void TutorialController::Block_6_Next() {
  hand_next(6);
}
void TutorialController::Block_7_Next() {
  hand_next(7);
}
void TutorialController::Block_8_Next() {
  hand_next(8);
}
void TutorialController::Block_10_Next() {
  hand_next(10);
}
void TutorialController::Block_12_Next() {
  hand_next(12);
}
void TutorialController::Block_14_Next() {
  hand_next(14);
}
void TutorialController::Block_15_Next() {
  hand_next(15);
}
void TutorialController::Block_16_Next() {
  hand_next(16);
}

// ---- the end -------------------------------------------------------------------------

void TutorialController::EndTutorial() {
  for (int i = 1; i <= kTerritories; ++i) {
    // Territories are found by object name, number 1 to 12 at the end, so these names have to
    // match the scene's. One that is not there is logged and passed over, and the rest still go on
    // sale.
    eng::Object* o = world().find("Территория " + std::to_string(i));
    TerritoryController* t = o ? o->get<TerritoryController>() : nullptr;
    if (!t) {
      eng::log("Tutorial: no territory " + std::to_string(i) + " to put on sale");
      continue;
    }
    // A territory already bought or clearing keeps its own buttons.
    if (t->buyed || t->timer_active) continue;
    if (eng::Object* b = t->but_buy.get()) b->set_active(true);
  }
  // The truck the tutorial gave stays the player's active one: the garage's stored states
  // and "car_active" already agree on it.
  if (eng::Object* bar = world().find("UI_end_to_end"))
    if (EndToEnd* e = bar->get<EndToEnd>()) e->ChangeCarImg();
  if (GameController* gc = game_component<GameController>()) gc->Save();
  // Both values are needed: the stage stops matching the numbers that ports and hands wait for,
  // and the complete flag ends resume_in_town early and keeps the garage button usable in later
  // scenes.
  eng::prefs().set_int(kStage, kFinished);
  eng::prefs().set_int(kComplete, 1);
  eng::log("Туториал закончен");
  garage_usable(true);
}

// ---- data ----------------------------------------------------------------------------

void TutorialController::check_data(
    std::vector<std::pair<std::string, std::string>>& problems) const {
  // Gaps are collected into the list and do not stop the check, so one run reports them all.
  // Entries are counted from 0: "entry 3" is the overlay of block 4.
  if (blocks.size() != static_cast<size_t>(kBlocks))
    problems.push_back({"blocks", "needs " + std::to_string(kBlocks) + " entries, one per block"});
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!blocks[i]) problems.push_back({"blocks", "entry " + std::to_string(i) + " is missing"});
// The number is turned into text as well as into a field name, so a missing phone in block 4 is
// reported under "b4_phone", the name it is registered with.
#define HV_PHONE_CHECK(n)                                                           \
  if (!b##n##_t) problems.push_back({"b" #n "_t", "the phone's text is missing"});  \
  if (!b##n##_phone) problems.push_back({"b" #n "_phone", "the phone is missing"}); \
  if (!b##n##_back) problems.push_back({"b" #n "_back", "the overlay is missing"}); \
  if (!b##n##_but_next) problems.push_back({"b" #n "_but_next", "the next button is missing"});
  HV_TUTORIAL_PHONE_BLOCKS(HV_PHONE_CHECK)
#undef HV_PHONE_CHECK
#define HV_HAND_CHECK(n) \
  if (!b##n##_hand) problems.push_back({"b" #n "_hand", "the hand is missing"});
  HV_TUTORIAL_HAND_BLOCKS(HV_HAND_CHECK)
#undef HV_HAND_CHECK
  if (!b1_img_coin) problems.push_back({"b1_img_coin", "the coin is missing"});
}

void TutorialController::describe(eng::TypeBuilder<TutorialController>& t) {
  using C = TutorialController;
  // The strings are the names by which fields and operations are reached from outside, and
  // bind_controls builds some of them at run time. A member that is renamed needs its string here,
  // and there, changed with it.
  t.field("blocks", &C::blocks)
      .field("but_garage", &C::but_garage)
      .field("b1_img_coin", &C::b1_img_coin);
#define HV_PHONE_DESCRIBE(n)                              \
  t.field("b" #n "_t", &C::b##n##_t)                      \
      .field("b" #n "_phone", &C::b##n##_phone)           \
      .field("b" #n "_place_text", &C::b##n##_place_text) \
      .field("b" #n "_back", &C::b##n##_back)             \
      .field("b" #n "_but_next", &C::b##n##_but_next)     \
      .op("Block_" #n "_But_Next", &C::Block_##n##_But_Next);
  // A block added to one of the macro lists gets its lookup case, its check and its registration
  // together; it also needs members that follow the same naming pattern.
  HV_TUTORIAL_PHONE_BLOCKS(HV_PHONE_DESCRIBE)
#undef HV_PHONE_DESCRIBE
#define HV_HAND_DESCRIBE(n)                           \
  t.field("b" #n "_hand", &C::b##n##_hand)            \
      .field("b" #n "_controls", &C::b##n##_controls) \
      .field("b" #n "_way", &C::b##n##_way)           \
      .op("Block_" #n "_Next", &C::Block_##n##_Next);
  HV_TUTORIAL_HAND_BLOCKS(HV_HAND_DESCRIBE)
#undef HV_HAND_DESCRIBE
  t.field("press_blocks", &C::press_blocks)
      .field("b7_click_count", &C::b7_click_count)
      .field("b1_coins_count", &C::b1_coins_count)
      .op("Tutorial_Start", &C::Tutorial_Start)
      .op("Block_1_But_Phone", &C::Block_1_But_Phone);
// The opening operations are listed by hand and not through the two block lists, so a new block
// needs its own line here as well.
#define HV_BLOCK_DESCRIBE(n) t.op("Block_" #n, &C::Block_##n);
  // clang-format off
  HV_BLOCK_DESCRIBE(1)
  HV_BLOCK_DESCRIBE(2)
  HV_BLOCK_DESCRIBE(3)
  HV_BLOCK_DESCRIBE(4)
  HV_BLOCK_DESCRIBE(5)
  HV_BLOCK_DESCRIBE(6)
  HV_BLOCK_DESCRIBE(7)
  HV_BLOCK_DESCRIBE(8)
  HV_BLOCK_DESCRIBE(9)
  HV_BLOCK_DESCRIBE(10)
  HV_BLOCK_DESCRIBE(11)
  HV_BLOCK_DESCRIBE(12)
  HV_BLOCK_DESCRIBE(13)
  HV_BLOCK_DESCRIBE(14)
  HV_BLOCK_DESCRIBE(15)
  HV_BLOCK_DESCRIBE(16)
  HV_BLOCK_DESCRIBE(17)
  HV_BLOCK_DESCRIBE(18)
  // clang-format on
#undef HV_BLOCK_DESCRIBE
}
ENG_COMPONENT(TutorialController);

}  // namespace hv
