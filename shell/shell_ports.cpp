// The shell's side of the ports of core/: the tutorial hears the other subsystems, and
// they start, open or refresh the shell's screens. Each reaches its object by name at
// the moment of use, as the scenes name them.
#include "core/ports.h"
#include "core/reach.h"
#include "engine/store/pref_store.h"
#include "shell/end_to_end.h"
#include "shell/intro_controller.h"
#include "shell/pop_up_shop.h"
#include "shell/tutorial_controller.h"

namespace hv {
namespace {

int tutorial_stage() {
  return eng::prefs().get_int("tutorial_stage");
}

// Blocks 10, 11 and 18 wait for another part of the game: each opens at its own stage.
// The garage's hand blocks check their stage themselves.
class Tutorial : public TutorialEvents {
 public:
  void finish_reached() override { open_at(9, &TutorialController::Block_10, "tutorial block 10"); }
  void house_woke() override { open_at(10, &TutorialController::Block_11, "tutorial block 11"); }
  void house_built() override { open_at(17, &TutorialController::Block_18, "tutorial block 18"); }
  void truck_activated() override {
    if (auto* t = reach<TutorialController>("Tutorial")) t->Block_14_Next();
  }
  void garage_left() override {
    if (auto* t = reach<TutorialController>("Tutorial")) t->Block_15_Next();
  }

 private:
  static void open_at(int stage, void (TutorialController::*block)(), const char* caller) {
    if (tutorial_stage() != stage) return;
    if (auto* t = reach<TutorialController>("Tutorial", caller)) (t->*block)();
  }
};

class Screens : public ShellScreens {
 public:
  void start_intro() override {
    if (auto* intro = reach<IntroController>("Intro")) intro->Start_Intro();
  }
  void open_shop_money_page() override {
    if (auto* shop = reach<PopUpShop>("Shop PopUp")) {
      shop->OpenShop();
      shop->But_Money();
    }
  }
  void refresh_top_bar() override {
    if (auto* bar = reach<EndToEnd>("UI_end_to_end")) bar->Update_Count();
  }
  bool title_shown() override {
    const auto* intro = reach<IntroController>("Intro");
    return intro && intro->showing();
  }
};

Tutorial tutorial;
Screens screens;
[[maybe_unused]] const bool kInstalled = (install_port(&tutorial), install_port(&screens), true);

}  // namespace
}  // namespace hv
