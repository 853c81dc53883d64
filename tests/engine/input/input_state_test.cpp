/*
 * Drives InputState through its two entrances, SDL events passed to feed_sdl_event and the inject_
 * calls, and checks what its queries answer. Input waits in the state until begin_frame applies
 * it, so a test feeds first, calls begin_frame, then asks. Held keys, buttons and fingers last
 * from frame to frame, while edges, deltas, wheel and pointer events describe one frame and are
 * gone after the next. Positions are pixels from the top left, and the size given to the
 * constructor turns SDL's finger fractions into pixels. The controller test at the end goes
 * through SDL's real event queue.
 */
#include "engine/input/input_state.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/platform/log.h"

namespace eng {
namespace {

// Takes the layout's keycode and the physical scancode separately, so that a test can make the two
// disagree as a non-Latin keyboard does.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// nx and ny are fractions of the window from 0 to 1, the form in which SDL reports fingers, not
// pixels.
SDL_Event finger_event(Uint32 type, SDL_FingerID id, float nx, float ny) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  return e;
}

// which tells the mouse apart from SDL's imitation of one: SDL_TOUCH_MOUSEID marks events made
// from a finger, and the default 0 passes for a real mouse.
SDL_Event mouse_button_event(bool down, int x, int y, SDL_JoystickID which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = static_cast<Uint32>(which);
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouse_motion_event(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Everything a frame's queries can see, written out so two states can be compared.
std::string snapshot(const InputState& in) {
  // Written as text so that a mismatch prints both states whole. Keys and axes are sampled from
  // fixed lists: the Left key used in the comparison test is not among the keys and shows up only
  // through Horizontal.
  std::ostringstream o;
  for (const Touch& t : in.touches())
    o << "touch " << t.finger_id << " " << static_cast<int>(t.phase) << " " << t.position.x << ","
      << t.position.y << " d" << t.delta.x << "," << t.delta.y << "\n";
  for (const PointerEvent& p : in.pointer_events())
    o << "ptr " << static_cast<int>(p.kind) << " " << p.pointer_id << " " << p.position.x << ","
      << p.position.y << "\n";
  o << "mouse " << in.mouse_held() << in.mouse_went_down() << in.mouse_went_up() << " "
    << in.mouse_position().x << "," << in.mouse_position().y << "\n";
  o << "pointer " << in.pointer_held() << in.pointer_went_down() << in.pointer_went_up() << " "
    << in.pointer_position().x << "," << in.pointer_position().y << "\n";
  for (const char* k : {"Up", "W", "R", "Space", "Left Shift"})
    o << k << in.key_held(k) << in.key_went_down(k) << in.key_went_up(k) << " ";
  for (const char* a : {"Horizontal", "Vertical", "Throttle", "Jump", "Drift"})
    o << a << in.axis(a) << " ";
  return o.str();
}

TEST(InputKeys, NamesResolveWithoutTheVideoSubsystem) {
  // The test's premise: if something in this process had started SDL's video, the names might
  // resolve because of that.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  struct Case {
    // Letter names are upper case while SDL's keycodes for letters are the lower-case characters,
    // so "W" has to become SDLK_w. A name that matches nothing gives SDLK_UNKNOWN.
    const char* name;
    SDL_Keycode key;
  } cases[] = {{"Up", SDLK_UP},
               {"W", SDLK_w},
               {"R", SDLK_r},
               {"Space", SDLK_SPACE},
               {"Left Shift", SDLK_LSHIFT},
               {"Down", SDLK_DOWN},
               {"A", SDLK_a},
               {"no such key", SDLK_UNKNOWN}};
  for (const Case& c : cases) EXPECT_EQ(InputState::key_from_name(c.name), c.key) << c.name;
}

TEST(InputKeys, EdgesLastOneFrame) {
  for (const char* name : {"Up", "W", "R", "Space", "Left Shift"}) {
    SCOPED_TRACE(name);
    // A fresh state for each name, so no key is still held from the round before.
    InputState in;
    ASSERT_TRUE(in.inject_key_down(name));
    EXPECT_FALSE(in.key_held(name)) << "events wait for the frame that applies them";
    in.begin_frame();
    EXPECT_TRUE(in.key_held(name));
    EXPECT_TRUE(in.key_went_down(name));
    EXPECT_TRUE(in.key_went_down(InputState::key_from_name(name)));
    EXPECT_FALSE(in.key_went_up(name));
    // A frame without events: the key stays held, but the press edge belongs to the previous frame
    // and goes out.
    in.begin_frame();
    EXPECT_TRUE(in.key_held(name));
    EXPECT_FALSE(in.key_went_down(name));
    ASSERT_TRUE(in.inject_key_up(name));
    in.begin_frame();
    EXPECT_FALSE(in.key_held(name));
    EXPECT_TRUE(in.key_went_up(name));
    in.begin_frame();
    EXPECT_FALSE(in.key_went_up(name));
  }
}

TEST(InputKeys, PressAndReleaseInOneFrameShowBothEdges) {
  // A scripted "key R" presses and releases before the frame runs: the frame must still see it.
  InputState in;
  // Both events are applied by the same begin_frame. The release clears the held state and sets
  // its own edge, but must not take back the edge of the press.
  in.inject_key_down("R");
  in.inject_key_up("R");
  in.begin_frame();
  EXPECT_TRUE(in.key_went_down("R"));
  EXPECT_TRUE(in.key_went_up("R"));
  EXPECT_FALSE(in.key_held("R"));
}

TEST(InputKeys, UnknownNamesAndRepeatsChangeNothing) {
  InputState in;
  // A name that resolves to no key is refused at once with false, and nothing is queued for the
  // next frame.
  EXPECT_FALSE(in.inject_key_down("Hyper Turbo"));
  EXPECT_FALSE(in.key_held("Hyper Turbo"));
  in.feed_sdl_event(key_event(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP));
  in.begin_frame();
  // SDL keeps sending key-down events with the repeat flag while a key is held. Counted as
  // presses, they would fire a one-time action again and again.
  in.feed_sdl_event(key_event(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, /*repeat=*/true));
  in.begin_frame();
  EXPECT_TRUE(in.key_held("Up"));
  EXPECT_FALSE(in.key_went_down("Up")) << "auto-repeat is not a new press";
  // A release without a press gives no edge, so code that waits for went_up does not react to a
  // key that was not held.
  in.inject_key_up("W");  // never pressed
  in.begin_frame();
  EXPECT_FALSE(in.key_went_up("W"));
}

TEST(InputKeys, NonLatinLayoutStillGivesTheLetterKeys) {
  InputState in;
  // The keycode is a Cyrillic letter, so W can be recognised only by the physical position in the
  // scancode. The throttle has to find the key in the same way.
  in.feed_sdl_event(key_event(SDL_KEYDOWN, 0x446 /* Cyrillic tse */, SDL_SCANCODE_W));
  in.begin_frame();
  EXPECT_TRUE(in.key_held("W"));
  EXPECT_EQ(in.axis("Throttle"), 1.0f);
}

TEST(InputFeeding, InjectedAndRealEventsGiveTheSameState) {
  // Both states need the same size, because only the SDL side scales fractions by it; the
  // injecting side is given pixels.
  InputState real(800, 600), injected(800, 600);
  using Step = std::function<void()>;
  // Each frame: what the SDL side receives, and what the injecting side does instead.
  std::vector<std::pair<Step, Step>> frames = {
      {[&] {
         real.feed_sdl_event(finger_event(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
         real.feed_sdl_event(key_event(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT));
       },
       [&] {
         // 0.25 of 800 and 0.5 of 600 are the 200 and 300 injected here.
         injected.inject_touch_down(7, 200, 300);
         injected.inject_key_down("Left");
       }},
      {[&] {
         real.feed_sdl_event(finger_event(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
         real.feed_sdl_event(finger_event(SDL_FINGERDOWN, 8, 0.75f, 0.25f));
       },
       [&] {
         injected.inject_touch_move(7, 400, 300);
         injected.inject_touch_down(8, 600, 150);
       }},
      {[&] {
         // SDL's finger-up event carries a position while inject_touch_up takes none. The event
         // repeats the finger's last place, so both sides end at (400, 300).
         real.feed_sdl_event(finger_event(SDL_FINGERUP, 7, 0.5f, 0.5f));
         real.feed_sdl_event(key_event(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT));
         real.feed_sdl_event(key_event(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE));
       },
       [&] {
         injected.inject_touch_up(7);
         injected.inject_key_up(SDLK_LEFT);
         injected.inject_key_down("Space");
       }},
      {[&] {
         real.feed_sdl_event(finger_event(SDL_FINGERUP, 8, 0.75f, 0.25f));
         real.feed_sdl_event(mouse_motion_event(10, 20));
         // The press comes 2 pixels away from the motion before it, so both sides also have to
         // take the mouse position from a button event.
         real.feed_sdl_event(mouse_button_event(true, 12, 22));
       },
       [&] {
         injected.inject_touch_up(8);
         injected.inject_mouse_motion(10, 20);
         injected.inject_mouse_button(SDL_BUTTON_LEFT, true, 12, 22);
       }},
      {[&] { real.feed_sdl_event(mouse_button_event(false, 30, 40)); },
       [&] { injected.inject_mouse_button(SDL_BUTTON_LEFT, false, 30, 40); }},
      {[] {}, [] {}},
  };
  // Both sides get their input before either frame begins. The last step feeds nothing and checks
  // that edges and lifted fingers are cleared alike.
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].first();
    frames[i].second();
    real.begin_frame();
    injected.begin_frame();
    EXPECT_EQ(snapshot(real), snapshot(injected)) << "frame " << i;
  }
}

TEST(InputTouches, PhasesAndDeltasFollowTheFinger) {
  InputState in(800, 600);
  in.inject_touch_down(3, 100, 100);
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::began);
  EXPECT_EQ(in.touches()[0].delta, glm::vec2(0, 0));

  // With no event for it the finger stays in the list, now as stationary instead of began.
  in.begin_frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::stationary);

  in.inject_touch_move(3, 110, 100);
  // The finger stood at (100, 100) when the frame began, so the delta runs from there to (130,
  // 90), which is (30, -10), and not from the halfway point.
  in.inject_touch_move(3, 130, 90);  // two moves in one frame add up
  in.begin_frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::moved);
  EXPECT_EQ(in.touches()[0].position, glm::vec2(130, 90));
  EXPECT_EQ(in.touches()[0].delta, glm::vec2(30, -10));
  // bottom_left turns y over within the window height: 600 - 90 = 510.
  EXPECT_EQ(in.bottom_left(in.touches()[0].position), glm::vec2(130, 510));

  in.inject_touch_up(3);
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1) << "a finger lifted this frame is still reported, as ended";
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::ended);
  // touch_count() still includes the finger that has ended, held_touch_count() does not. Code that
  // asks how many fingers are down needs the second.
  EXPECT_EQ(in.held_touch_count(), 0);
  EXPECT_EQ(in.touches()[0].delta, glm::vec2(0, 0));

  // The ended finger was reported for its one frame and leaves the list here.
  in.begin_frame();
  EXPECT_EQ(in.touch_count(), 0);
}

TEST(InputTouches, TapWithinOneFrameIsSeenDownAndUp) {
  InputState in;
  in.inject_touch_down(1, 50, 60);
  in.inject_touch_up(1);
  // After this frame the finger is already up, so held state alone would miss the tap. The edges
  // and the ordered list of press and release keep it.
  in.begin_frame();
  EXPECT_TRUE(in.pointer_went_down());
  EXPECT_TRUE(in.pointer_went_up());
  EXPECT_FALSE(in.pointer_held());
  ASSERT_EQ(in.pointer_events().size(), 2u);
  EXPECT_EQ(in.pointer_events()[0].kind, PointerEventKind::press);
  EXPECT_EQ(in.pointer_events()[1].kind, PointerEventKind::release);
  EXPECT_EQ(in.pointer_events()[1].pointer_id, 1);
}

TEST(InputTouches, StrayAndRepeatedFingerEventsStayConsistent) {
  InputState in;
  // Moves and lifts of an unknown finger are dropped: they create no touch and send nothing to the
  // UI.
  in.inject_touch_move(9, 1, 1);  // never went down
  in.inject_touch_up(9);
  in.begin_frame();
  EXPECT_EQ(in.touch_count(), 0);
  EXPECT_TRUE(in.pointer_events().empty());

  in.inject_touch_down(4, 10, 10);
  in.begin_frame();
  // The same finger id goes down again while still held. The old press is cancelled and the touch
  // begins anew at (20, 20), so the list has one entry and no press is left without an end.
  in.inject_touch_down(4, 20, 20);  // its release was never reported
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::began);
  EXPECT_EQ(in.touches()[0].position, glm::vec2(20, 20));
  ASSERT_EQ(in.pointer_events().size(), 2u);
  EXPECT_EQ(in.pointer_events()[0].kind, PointerEventKind::cancel)
      << "the UI must let go of the old press";
  EXPECT_EQ(in.pointer_events()[1].kind, PointerEventKind::press);
}

TEST(InputTouches, LosingFocusCancelsFingersAndReleasesKeys) {
  InputState in;
  in.inject_touch_down(1, 10, 10);
  in.inject_key_down("Up");
  in.begin_frame();
  // Once focus is lost, key releases go to another window, so a held key would stay down if the
  // state did not let go of it itself.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(in.feed_sdl_event(e));
  in.begin_frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::cancelled);
  EXPECT_TRUE(in.key_went_up("Up"));
  EXPECT_EQ(in.axis("Throttle"), 0.0f);
  // The finger gives a cancel and no release, so the UI can drop the press without taking it for a
  // finished tap.
  ASSERT_EQ(in.pointer_events().size(), 1u);
  EXPECT_EQ(in.pointer_events()[0].kind, PointerEventKind::cancel);
}

TEST(InputPointer, MouseIsThePrimaryPointerOnlyWithoutFingers) {
  InputState in(800, 600);
  in.inject_mouse_button(SDL_BUTTON_LEFT, true, 100, 200);
  in.begin_frame();
  EXPECT_TRUE(in.pointer_went_down());
  EXPECT_TRUE(in.pointer_held());
  EXPECT_EQ(in.pointer_position(), glm::vec2(100, 200));
  // Height 600 minus 200 gives 400.
  EXPECT_EQ(in.pointer_position_bottom_left(), glm::vec2(100, 400));
  ASSERT_EQ(in.pointer_events().size(), 1u);
  EXPECT_EQ(in.pointer_events()[0].pointer_id, PointerEvent::kMouse);

  in.inject_touch_down(5, 300, 300);
  in.begin_frame();
  EXPECT_EQ(in.pointer_position(), glm::vec2(300, 300)) << "a finger takes over from the mouse";
  // The mouse button was already down, so this edge is the finger's own press.
  EXPECT_TRUE(in.pointer_went_down());

  in.inject_touch_up(5);
  in.inject_mouse_motion(150, 250);
  // Takes two frames: in the first the lifted finger is still listed as ended, and the second
  // starts without fingers, which is when the mouse is expected to lead again.
  in.begin_frame();
  in.begin_frame();
  EXPECT_EQ(in.pointer_position(), glm::vec2(150, 250));
  EXPECT_TRUE(in.pointer_held()) << "the mouse button is still down";
  in.inject_mouse_button(SDL_BUTTON_LEFT, false, 150, 250);
  in.begin_frame();
  EXPECT_TRUE(in.pointer_went_up());
  EXPECT_FALSE(in.pointer_held());
}

TEST(InputPointer, SdlsMouseCopiesOfFingersAreNotCountedTwice) {
  InputState in(800, 600);
  in.feed_sdl_event(finger_event(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
  // SDL can send a mouse press of its own for a finger, here at the same spot, the middle of an
  // 800 by 600 window. The false says the event was not used; taken in, it would make one tap
  // press twice.
  EXPECT_FALSE(in.feed_sdl_event(mouse_button_event(true, 400, 300, SDL_TOUCH_MOUSEID)));
  in.begin_frame();
  EXPECT_FALSE(in.mouse_held());
  EXPECT_EQ(in.pointer_events().size(), 1u);
}

TEST(InputPointer, WheelIsPerFrame) {
  InputState in;
  in.inject_mouse_wheel(0, 1);
  // Two notches in one frame add up, 1 + 2 = 3, and the next begin_frame starts from zero again.
  in.inject_mouse_wheel(0, 2);
  in.begin_frame();
  EXPECT_EQ(in.mouse_wheel(), glm::vec2(0, 3));
  in.begin_frame();
  EXPECT_EQ(in.mouse_wheel(), glm::vec2(0, 0));
}

TEST(InputPinch, DistanceChangeOfExactlyTwoFingers) {
  InputState in;
  in.inject_touch_down(1, 100, 100);
  in.inject_touch_down(2, 200, 100);
  in.begin_frame();
  // Both fingers have just landed, so there is no earlier distance to compare with and the delta
  // is 0.
  EXPECT_EQ(in.pinch_delta(), 0.0f);
  in.inject_touch_move(2, 300, 100);
  // The distance grows from 200 - 100 = 100 to 300 - 90 = 210, which gives 110, although both
  // fingers moved in the same frame.
  in.inject_touch_move(1, 90, 100);
  in.begin_frame();
  EXPECT_FLOAT_EQ(in.pinch_delta(), 110.0f);
  in.inject_touch_move(2, 150, 100);
  in.begin_frame();
  // Finger 1 stayed at 90, so the distance shrinks from 210 to 150 - 90 = 60: a delta of -150.
  EXPECT_FLOAT_EQ(in.pinch_delta(), -150.0f);
  in.inject_touch_down(3, 0, 0);
  // Finger 2 moves as well, so a pinch still measured between the first two fingers would not give
  // 0 here.
  in.inject_touch_move(2, 400, 100);
  in.begin_frame();
  EXPECT_EQ(in.pinch_delta(), 0.0f) << "three fingers are no pinch";
  in.inject_touch_up(3);
  in.inject_touch_up(2);
  in.begin_frame();
  EXPECT_EQ(in.pinch_delta(), 0.0f) << "one finger left on the screen";
}

TEST(InputAxes, KeyboardCombinations) {
  // Several keys can drive one axis. A and Left together still give -1 and not -2, opposite keys
  // cancel out, Up serves both Vertical and Throttle, and an unknown axis such as "Fire" reads 0.
  struct Case {
    std::vector<const char*> keys;
    const char* axis;
    float value;
  } cases[] = {
      {{"Left", "Right"}, "Horizontal", 0.0f},
      {{"Left"}, "Horizontal", -1.0f},
      {{"D"}, "Horizontal", 1.0f},
      {{"A", "Left"}, "Horizontal", -1.0f},
      {{"Up"}, "Vertical", 1.0f},
      {{"S"}, "Vertical", -1.0f},
      {{"W"}, "Throttle", 1.0f},
      {{"Down"}, "Throttle", -1.0f},
      {{"Up", "Down"}, "Throttle", 0.0f},
      {{"Space"}, "Jump", 1.0f},
      {{"Left Shift"}, "Drift", 1.0f},
      {{}, "Drift", 0.0f},
      {{"Up", "Space"}, "Fire", 0.0f},
  };
  for (const Case& c : cases) {
    InputState in;
    // Lists the held keys for the failure message, as in "Up+Space+".
    std::string held;
    for (const char* k : c.keys) {
      in.inject_key_down(k);
      held += std::string(k) + "+";
    }
    in.begin_frame();
    EXPECT_EQ(in.axis(c.axis), c.value) << held << " " << c.axis;
  }
}

TEST(InputAxes, ControllerSticksTriggersAndButtons) {
  InputState in;
  const int32_t pad = 42;
  // The state is kept between calls, so an axis set in one check still counts in the next. The
  // trigger checks below depend on that order.
  auto value = [&](SDL_GameControllerAxis a, int16_t v, const char* axis) {
    in.inject_controller_axis(pad, a, v);
    in.begin_frame();
    return in.axis(axis);
  };
  EXPECT_FLOAT_EQ(value(SDL_CONTROLLER_AXIS_LEFTX, 32767, "Horizontal"), 1.0f);
  EXPECT_EQ(value(SDL_CONTROLLER_AXIS_LEFTX, 3000, "Horizontal"), 0.0f) << "inside the dead zone";
  // -19660 is about 0.6 of full travel yet reads as -0.5: what lies outside the dead zone is
  // stretched so that it starts from 0. A zone of 0.2 fits, with (0.6 - 0.2) / 0.8 = 0.5.
  EXPECT_NEAR(value(SDL_CONTROLLER_AXIS_LEFTX, -19660, "Horizontal"), -0.5f, 0.01f);
  // SDL's stick y grows downwards, so the sign is turned to make pushing away positive.
  EXPECT_FLOAT_EQ(value(SDL_CONTROLLER_AXIS_LEFTY, -32768, "Vertical"), 1.0f)
      << "stick pushed away is up";
  EXPECT_FLOAT_EQ(value(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, "Throttle"), 1.0f);
  // The right trigger is still fully pressed from the check before, so gas 1 and brake 1 cancel.
  EXPECT_EQ(value(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, "Throttle"), 0.0f)
      << "gas and brake together";
  // The left trigger is still held, so a right trigger that counts as 0 leaves 0 - 1 = -1.
  EXPECT_FLOAT_EQ(value(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768, "Throttle"), -1.0f)
      << "a trigger at rest reported as -32768 counts as released";

  in.inject_controller_button(pad, SDL_CONTROLLER_BUTTON_A, true);
  in.inject_controller_button(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  in.begin_frame();
  EXPECT_EQ(in.axis("Jump"), 1.0f);
  EXPECT_EQ(in.axis("Drift"), 1.0f);
  auto pressed = in.pressed_controller_buttons();
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[0].controller, pad);
  EXPECT_EQ(pressed[0].button, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(pressed[1].button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);

  // Keyboard and stick together: the stronger one wins.
  in.inject_key_down("Right");
  // The stick still stands at about -0.5 from the checks above. Adding the two would give 0.5;
  // taking the stronger gives the key's 1.
  in.begin_frame();
  EXPECT_EQ(in.axis("Horizontal"), 1.0f);
}

// A real SDL game controller (SDL's virtual joystick) from connection to removal.
TEST(InputControllers, OpenedOnConnectionAndClosedOnRemoval) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  InputState in;
  // One frame of a real main loop: SDL reads the controllers, its queue is emptied into the state,
  // then the frame begins.
  auto pump = [&] {
    SDL_GameControllerUpdate();
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) in.feed_sdl_event(e);
    in.begin_frame();
  };
  // Takes in what SDL queued at start-up, before the virtual pad exists. The count of 1 further
  // down presumes that no other controller is connected.
  pump();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  ASSERT_EQ(in.controller_count(), 1);

  // The attach call returns a device index, while open joysticks are found by instance id, hence
  // the conversion. SDL finds only joysticks that are already open, so a result here also shows
  // that the state opened the pad when it was announced.
  SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(joy, nullptr);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  pump();
  EXPECT_EQ(in.axis("Horizontal"), -1.0f);
  EXPECT_TRUE(in.controller_button_held(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(in.axis("Jump"), 1.0f);

  SDL_JoystickDetachVirtual(index);
  // No button-up or axis event was sent by the test: the removal itself has to clear the held A
  // button and the stick.
  pump();
  EXPECT_EQ(in.controller_count(), 0);
  EXPECT_TRUE(in.pressed_controller_buttons().empty());
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  // Matches the SDL_InitSubSystem call at the top, since SDL counts users per subsystem. The state
  // still exists here, but the removal has already left it without controllers.
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace eng
