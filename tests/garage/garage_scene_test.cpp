// The game's own garage scene: every truck of data/trucks.json, each its own, staying on the
// turntable, the whole catalogue within the arrows' reach, and the way back to the town.
#include "garage_scene.h"

#include <map>
#include <set>

#include "core/localisation.h"
#include "core/resource_catalogue.h"
#include "engine/physics/physics_service.h"
#include "engine/render/scene_views.h"
#include "engine/scene/json.h"

namespace garage_test {
namespace {

// Plays the game's real garage and checks its trucks, their prices, their rest on the turntable
// and the way through the catalogue to the town. Every test begins with a freshly started scene
// that has run two frames. To tell trucks apart, describe_model() walks a truck's object tree and
// writes each part as a line of text; two trucks look alike when their collections of lines are
// equal. The other tests drive the game by commands and then read the controller, the world and
// the saved values.
class RealGarageTest : public test::GameHarness {
 protected:
  void SetUp() override {
    GameHarness::SetUp();
    start({.scene = "Garage", .lang = ""});
    // The game's physics runs here as on a road: the truck models' bodies would be made.
    ASSERT_NE(eng::PhysicsService::of(world()), nullptr);
    run("frames 2");
  }
  hv::GarageController& g() { return must_find_first<hv::GarageController>(); }

  // What a model looks like: every shape and model part of its tree with its placement and
  // colour.
  static void describe_model(const eng::Object& o, const glm::mat4& parent,
                             std::multiset<std::string>& out) {
    // Placements add up from the root down. The test passes the identity for the root, so
    // positions are relative to the truck's parent and not to the world.
    glm::mat4 m = parent * o.local_matrix();
    if (const eng::Model* model = o.get<eng::Model>()) {
      std::string key;
      const std::vector<eng::ModelPart>* parts = nullptr;
      float gradient = 0;
      // The call fills key, parts and gradient; when it returns false the model adds no lines.
      if (model->source(key, parts, gradient))
        for (const eng::ModelPart& part : *parts) {
          glm::mat4 pm = m * part.local;
          glm::vec3 p(pm[3]);
          char buf[256];
          // The lengths of the matrix's first three columns are the part's scale along its axes.
          // Two decimals hide rounding noise, so 1.001 and 1.004 both read 1.00.
          std::snprintf(buf, sizeof buf, "part %d %.2f %.2f %.2f @ %.2f %.2f %.2f #%.2f%.2f%.2f",
                        static_cast<int>(part.kind), glm::length(glm::vec3(pm[0])),
                        glm::length(glm::vec3(pm[1])), glm::length(glm::vec3(pm[2])), p.x, p.y, p.z,
                        part.colour.r, part.colour.g, part.colour.b);
          out.insert(buf);
        }
    }
    if (const eng::Shape* s = o.get<eng::Shape>()) {
      glm::vec3 p = glm::vec3(m * glm::vec4(s->offset, 1));
      char buf[256];
      std::snprintf(buf, sizeof buf, "%s %.2f %.2f %.2f @ %.2f %.2f %.2f #%.2f%.2f%.2f",
                    s->kind.c_str(), s->size.x, s->size.y, s->size.z, p.x, p.y, p.z, s->color.r,
                    s->color.g, s->color.b);
      out.insert(buf);
    }
    // Nothing here asks whether an object is active, so trucks that are not on show are described
    // too.
    for (size_t i = 0; i < o.child_count(); ++i)
      if (const eng::Object* c = o.child(i)) describe_model(*c, m, out);
  }
};

TEST_F(RealGarageTest, EveryTruckOfTheTableDifferentWithPricesAndRealChoices) {
  hv::GarageController& c = g();
  const int n = test::truck_count();
  // The loop below indexes the lists by table row, so a wrong count must end the test here.
  ASSERT_EQ(c.cars.size(), static_cast<size_t>(n));
  ASSERT_EQ(game_part<hv::CarCharasteristic>().truck_count(), n);
  std::set<std::multiset<std::string>> looks;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    eng::Object* m = c.cars[i].get();
    ASSERT_NE(m, nullptr);
    std::multiset<std::string> look;
    describe_model(*m, glm::mat4(1), look);
    EXPECT_GE(look.size(), 5u) << "a truck is more than a box";
    looks.insert(look);
    // Only a truck still to be bought needs a price; upgrades need one for every truck.
    if (c.cars_type[i] == "blocked") {
      EXPECT_GT(c.cars_price_money[i], 0);
      EXPECT_GT(c.cars_price_ruby[i], 0);
    }
    EXPECT_GT(c.carrying_upgrade_price[i], 0.0f);
    EXPECT_GT(c.speed_upgrade_price[i], 0.0f);
    EXPECT_GT(c.power_upgrade_price[i], 0.0f);
  }
  // The set keeps equal looks once, so two identical trucks would leave n - 1 entries.
  EXPECT_EQ(looks.size(), static_cast<size_t>(n)) << "every truck looks like itself";
  EXPECT_EQ(std::count(c.cars_type.begin(), c.cars_type.end(), "active"), 1);
  EXPECT_EQ(c.cars_type[c.car_active], "active");
  // Dearer trucks cost more: the catalogue is a choice, not a list of equals.
  EXPECT_LT(c.cars_price_money[1], c.cars_price_money[8]);
}

TEST_F(RealGarageTest, ModelsStayOnTheTurntable) {
  hv::GarageController& c = g();
  const int last = test::truck_count() - 1;
  // The first, middle and last truck stand for all: with 15 trucks these are 0, 7 and 14.
  for (int i : {0, last / 2, last}) {
    SCOPED_TRACE(i);
    run("call @GarageController GarageController CarChoose " + std::to_string(i));
    eng::Object* m = c.cars[i].get();
    // The road's truck carries its body on "Player", below the model's root.
    ASSERT_NE(m, nullptr);
    eng::Object* body = m->find_child("Player") ? m->find_child("Player") : m;
    // Taken after the truck is chosen and before the wait, so only movement during the wait
    // counts.
    glm::vec3 before = body->world_position();
    run("wait 2");
    EXPECT_NEAR(glm::distance(before, body->world_position()), 0.0f, 1e-3f)
        << "it neither falls nor drives";
    EXPECT_FALSE(world().find("car_canvas")) << "the truck's own display stays hidden";
    for (const hv::ResourceInfo& r : hv::resource_catalogue())
      EXPECT_FALSE(world().find(r.cargo_object)) << "an empty bed: " << r.cargo_object;
    // Choosing a truck must also turn the camera to that very object, hence the comparison of
    // pointers.
    EXPECT_EQ(must_find_first<hv::GarageCamera>().target.get(), m);
  }
}

TEST_F(RealGarageTest, ArrowsWalkTheWholeCatalogueAndTheHouseLeadsToTown) {
  hv::GarageController& c = g();
  // The garage opens on truck 0, so the first click must show truck 1. A missed step ends the
  // test, as every later index would be off too.
  for (int i = 1; i < test::truck_count(); ++i) {
    run("click ui/but_arrow_right");
    ASSERT_EQ(c.curr_car_in_screen, i);
  }
  EXPECT_EQ(value("active ui/but_arrow_right"), false) << "the right arrow hides on the last truck";
  EXPECT_EQ(value("active ui/but_arrow_left"), true);
  const hv::TruckInfo& last = hv::content().trucks.back();
  const std::string* name = game_part<hv::Localisation>().curr_text(last.text_key);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(value("text ui/stats/t_car_name"), *name) << "the last truck's name";
  run("click ui/catalogue/cell_4");
  EXPECT_EQ(c.curr_car_in_screen, 4) << "a cell of the strip shows its truck";
  EXPECT_EQ(c.img_cells[4]->color, c.cell_selected_color);
  // The strip had reached the last truck before the click on cell 4, so its cell must have gone
  // back to the plain colour.
  EXPECT_EQ(c.img_cells[static_cast<size_t>(last.index)]->color, c.cell_color);
  run("click \"UI_end_to_end/bar/but_go_map\"");
  // The click only asks for the town. Once the change is finished the garage is gone, so the
  // checks from here on use the world and the saved values and no longer c.
  ASSERT_TRUE(finish_scene_change());
  EXPECT_EQ(world().scene_name(), "Map");
  // Browsing with the arrows and the strip chooses no truck for driving: the saved one is still
  // truck 0.
  EXPECT_EQ(eng::prefs().get_int("car_active"), 0);
  for (const hv::TruckInfo& t : hv::content().trucks) {
    // Truck 0 is the active one, so the choice between "free" and "blocked" below does not apply
    // to it.
    if (t.index == 0) continue;
    EXPECT_EQ(eng::prefs().get_string("cars_type_" + std::to_string(t.index)),
              t.free_from_start ? "free" : "blocked")
        << "truck " << t.index;
  }
}

}  // namespace
}  // namespace garage_test
