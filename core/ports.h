#pragma once
// Calls from one subsystem of the game into another. The subsystem that does the work
// installs its side of each interface (the shell its tutorial and screens, the road its
// choice of road, every screen that asks for videos its rewards); callers reach it here,
// without including the owner, so the subsystems stay in the layers the README draws.
// Nothing installed (a test, a game without that part): a call does nothing, or returns
// false where the caller has a fallback.
#include <string_view>

namespace hv {

// What the tutorial hears from the rest of the game. Each call says what happened; the
// tutorial's stage decides whether a block follows.
class TutorialEvents {
 public:
  virtual ~TutorialEvents() = default;
  virtual void finish_reached() {}   // the truck crossed a road's finish line
  virtual void house_woke() {}       // a plot of the town woke, built or not
  virtual void house_built() {}      // a house's construction ended
  virtual void truck_activated() {}  // the garage's activate button was used
  virtual void garage_left() {}      // the garage's way back to the town was used
};

// The shell's screens that other subsystems start, open or refresh.
class ShellScreens {
 public:
  virtual ~ShellScreens() = default;
  virtual void start_intro() {}           // the title screen, just before the first frame
  virtual void open_shop_money_page() {}  // the shop window on its coin page (too little money)
  virtual void refresh_top_bar() {}       // the wallet changed behind the top bar's back
  virtual bool title_shown() { return false; }  // the title screen covers the scene now
};

// The road a delivery takes.
class RoadChoice {
 public:
  virtual ~RoadChoice() = default;
  // Chooses a road from the scene's road list and loads it; false when the scene has none.
  virtual bool choose_and_load() { return false; }
};

TutorialEvents& tutorial_events();
ShellScreens& shell_screens();
RoadChoice& road_choice();
// Installs an owner's side (nullptr: none); returns the one it replaces, so that a test
// can put it back.
TutorialEvents* install_port(TutorialEvents* p);
ShellScreens* install_port(ShellScreens* p);
RoadChoice* install_port(RoadChoice* p);

// The reward of a rewarded video, by the placement the asking screen stored. The owner
// of each such screen registers what its placement grants.
using RewardGrant = void (*)();
// Registers (or replaces) a placement's reward; returns the one it replaces, or nullptr.
RewardGrant register_reward(std::string_view placement, RewardGrant grant);
// Grants the placement's reward; false when no reward has that name.
bool grant_reward(std::string_view placement);

}  // namespace hv
