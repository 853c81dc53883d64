/*
 * Keeps one pointer per port interface and a list of reward functions by placement name. Accessors
 * fall back to a shared do-nothing instance, so callers get a usable reference even before an
 * install. Installed ports are not owned here and must outlive their use.
 */
#include "core/ports.h"

#include <string>
#include <utility>
#include <vector>

namespace hv {

namespace {
// Function-local slots: owners install their sides from static initialisers.
template <class P>
P*& slot() {
  static P* p = nullptr;
  return p;
}
template <class P>
P& installed() {
  static P nothing;
  P* p = slot<P>();
  return p ? *p : nothing;
}
template <class P>
P* swap_in(P* p) {
  return std::exchange(slot<P>(), p);
}

std::vector<std::pair<std::string, RewardGrant>>& rewards() {
  static std::vector<std::pair<std::string, RewardGrant>> r;
  return r;
}
}  // namespace

TutorialEvents& tutorial_events() {
  return installed<TutorialEvents>();
}
ShellScreens& shell_screens() {
  return installed<ShellScreens>();
}
RoadChoice& road_choice() {
  return installed<RoadChoice>();
}
TutorialEvents* install_port(TutorialEvents* p) {
  return swap_in(p);
}
ShellScreens* install_port(ShellScreens* p) {
  return swap_in(p);
}
RoadChoice* install_port(RoadChoice* p) {
  return swap_in(p);
}

RewardGrant register_reward(std::string_view placement, RewardGrant grant) {
  // A known name keeps its row and only swaps the function. Registering nullptr leaves the row in
  // place, and grant_reward then returns false for it.
  for (auto& [name, g] : rewards())
    if (name == placement) return std::exchange(g, grant);
  rewards().emplace_back(std::string(placement), grant);
  return nullptr;
}

bool grant_reward(std::string_view placement) {
  for (const auto& [name, g] : rewards())
    if (name == placement && g) {
      g();
      return true;
    }
  return false;
}

}  // namespace hv
