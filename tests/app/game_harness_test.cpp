// The game tests' harness itself: a lookup that finds nothing fails the test with the
// path and stops it without a crash, and each test starts from a new process's state
// (class-wide values, an empty store of its own).
#include "support/game_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include "core/localisation.h"
#include "road/wheel_vehicle.h"
#include "town/camera_pan.h"
#include "town/house_controller.h"

namespace {

using Harness = test::GameHarness;
using ::testing::HasSubstr;

// The failures a statement reports, caught instead of failing this test.
std::vector<std::string> failures_of(const std::function<void()>& statement) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    statement();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    if (results.GetTestPartResult(i).failed())
      messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

TEST_F(Harness, MustFindFailsTheTestWithThePathInsteadOfCrashing) {
  start();
  EXPECT_EQ(&must_find("Place_3"), world().find_any("Place_3"));
  auto missing =
      failures_of([&] { EXPECT_THROW(must_find("Place_3/no_such_child"), test::NotFound); });
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_THAT(missing[0], HasSubstr("\"Place_3/no_such_child\""));
  auto wrong_kind = failures_of(
      [&] { EXPECT_THROW(must_find<hv::HouseController>("SceneController"), test::NotFound); });
  ASSERT_EQ(wrong_kind.size(), 1u);
  EXPECT_THAT(wrong_kind[0], HasSubstr("\"SceneController\" carries no HouseController"));
  // Not running: a lookup fails the same way.
  stop();
  EXPECT_EQ(failures_of([&] { EXPECT_THROW(world(), test::NotFound); }).size(), 1u);
}

// These two run in this order: what the first leaves behind, the second must not see.
TEST_F(Harness, AFirstTestChangesClassWideValuesAndTheStore) {
  start();
  hv::GameController::money = 123;
  hv::GameController::active_car_name = "Belaz";
  hv::CargoController::house_id = 9;
  hv::WheelVehicle::gaz = 1;
  hv::HouseController::pop_up_open = true;
  hv::CameraPan::scroll_accept = true;
  hv::Localisation::lang = "deu";
  prefs().set_float("money", 123);
  stop();
}

TEST_F(Harness, TheNextStartsAsANewProcessWould) {
  EXPECT_EQ(hv::GameController::money, 0.0f);
  EXPECT_EQ(hv::GameController::ruby, 10.0f);
  EXPECT_EQ(hv::GameController::active_car_name, "breed");
  EXPECT_EQ(hv::CargoController::house_id, 0);
  EXPECT_EQ(hv::WheelVehicle::gaz, 0.0f);
  EXPECT_FALSE(hv::HouseController::pop_up_open);
  EXPECT_FALSE(hv::CameraPan::scroll_accept);
  EXPECT_NE(hv::Localisation::lang, "deu");
  start();
  EXPECT_FALSE(prefs().has("money")) << "a store file of its own, empty";
}

TEST_F(Harness, ClassWideValuesGoBackThroughTheRegistryOnRequest) {
  hv::GameController::ruby = 77;
  hv::CargoController::load_res_name = "brick";
  reset_class_values();
  EXPECT_EQ(hv::GameController::ruby, 10.0f);
  EXPECT_EQ(hv::CargoController::load_res_name, "");
}

}  // namespace
