// The scene layer over the physics world: bodies made from components, poses written
// both ways, contacts delivered to components, wheels on the nearest rigid body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_components.h"
#include "engine/physics/physics_service.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace eng {
namespace {

// Writes down every contact begin its object is told of.
class ContactLog : public Component {
 public:
  struct Seen {
    ObjectId other;
    std::string tag;
  };
  std::vector<Seen> seen;
  void on_contact_begin(const ContactInfo& c) override {
    seen.push_back({c.other, std::string(c.tag)});
  }
  int count(std::string_view tag) const {
    int n = 0;
    for (const Seen& s : seen) n += s.tag == tag;
    return n;
  }
  static void describe(TypeBuilder<ContactLog>&) {}
};
ENG_COMPONENT(ContactLog);

class PhysicsComponents : public ::testing::Test {
 protected:
  World world;
  PhysicsService phys{world};

  void steps(int n) {
    for (int i = 0; i < n; ++i) world.run_frame(GameTime::kFixedStep);
  }
  // A static floor 200 m square with its top at y = 0.
  Object* floor(const std::string& tag = "ground") {
    Object* o = world.create("floor");
    o->set_tag(tag);
    o->set_local_position({0, -0.5f, 0});
    auto* c = o->add<BoxCollider>();
    c->size = {200, 1, 200};
    phys.build_pending();  // the size was set after the collider joined
    return o;
  }
  Object* crate(glm::vec3 at, float mass = 10.0f, Object* parent = nullptr) {
    Object* o = world.create("crate", parent);
    o->set_world_position(at);
    o->add<BoxCollider>()->size = glm::vec3(0.5f);
    o->add<RigidBody>()->mass = mass;
    return o;
  }
};

TEST_F(PhysicsComponents, ABodyFallsOntoTheFloorAndItsObjectFollows) {
  floor();
  Object* c = crate({1, 3, 2});
  steps(150);
  EXPECT_NEAR(c->world_position().y, 0.25f, 0.01f);
  EXPECT_NEAR(c->world_position().x, 1.0f, 0.01f);
  EXPECT_NEAR(glm::length(c->get<RigidBody>()->velocity()), 0.0f, 0.01f);
  EXPECT_EQ(phys.bodies().body_count(), 2u);
  EXPECT_EQ(phys.object_of(c->get<RigidBody>()->body()), c);
}

TEST_F(PhysicsComponents, ContactBeginsReachBothObjectsWithTheOtherTag) {
  Object* f = floor("ground");
  auto* floor_log = f->add<ContactLog>();
  Object* c = crate({0, 1, 0});
  c->set_tag("crate");
  auto* crate_log = c->add<ContactLog>();
  steps(100);
  ASSERT_EQ(crate_log->seen.size(), 1u);  // one begin while it rests, not one per step
  EXPECT_EQ(crate_log->seen[0].tag, "ground");
  EXPECT_EQ(crate_log->seen[0].other, f->id());
  ASSERT_EQ(floor_log->seen.size(), 1u);
  EXPECT_EQ(floor_log->seen[0].tag, "crate");
  EXPECT_EQ(floor_log->seen[0].other, c->id());
}

TEST_F(PhysicsComponents, ChildCollidersMakeOneBodyWithTheirParent) {
  floor();
  Object* body = world.create("body");
  body->set_local_position({0, 3, 0});
  body->add<RigidBody>()->mass = 100;
  // A long bar below the body's origin: the body rests on it, not on its origin.
  Object* bar = world.create("bar", body);
  bar->set_local_position({0, -1, 0});
  bar->set_tag("bar");
  bar->add<BoxCollider>()->size = {2, 0.2f, 0.4f};
  phys.build_pending();
  EXPECT_EQ(phys.bodies().body_count(), 2u);
  auto* log = body->add<ContactLog>();
  steps(150);
  EXPECT_NEAR(body->world_position().y, 1.1f, 0.02f);
  EXPECT_NEAR(bar->world_position().y, 0.1f, 0.02f);
  ASSERT_EQ(log->seen.size(), 1u);
  // The floor is told the tag of the collider's own object.
  Object* f = world.find("floor");
  auto* floor_log = f->add<ContactLog>();
  body->get<RigidBody>()->move_to({5, 3, 0}, glm::quat(1, 0, 0, 0));
  steps(150);
  ASSERT_EQ(floor_log->seen.size(), 1u);
  EXPECT_EQ(floor_log->seen[0].tag, "bar");
  EXPECT_NEAR(bar->world_position().x, 5.0f, 0.01f);
}

TEST_F(PhysicsComponents, AColliderSwitchedOffFallsThrough) {
  floor();
  Object* c = crate({0, 1, 0});
  steps(60);
  ASSERT_NEAR(c->world_position().y, 0.25f, 0.01f);
  c->get<BoxCollider>()->set_enabled(false);
  steps(30);
  EXPECT_LT(c->world_position().y, -0.5f);
  // Back on: a new shape, and it collides again (here from below the floor: it is pushed out or
  // stays under).
  c->get<RigidBody>()->move_to({3, 2, 0}, glm::quat(1, 0, 0, 0));
  c->get<RigidBody>()->set_velocity({0, 0, 0});
  c->get<BoxCollider>()->set_enabled(true);
  steps(100);
  EXPECT_NEAR(c->world_position().y, 0.25f, 0.01f);
}

TEST_F(PhysicsComponents, KinematicBodiesStopAndFollowTheirObject) {
  floor();
  Object* c = crate({0, 5, 0});
  steps(20);
  auto* rb = c->get<RigidBody>();
  ASSERT_LT(rb->velocity().y, -1.0f);
  rb->set_kinematic(true);
  const float y = c->world_position().y;
  steps(20);
  EXPECT_FLOAT_EQ(c->world_position().y, y);
  EXPECT_EQ(glm::length(rb->velocity()), 0.0f);
  // Moved by its object: the body goes along and pushes a crate in its way.
  Object* other = crate({2, 0.25f, 0});
  steps(30);
  c->set_world_position({0, 0.3f, 0});
  steps(2);
  EXPECT_NEAR(phys.bodies().position(rb->body()).x, 0.0f, 1e-4f);
  for (int i = 1; i <= 40; ++i) {
    c->set_world_position({0.05f * static_cast<float>(i), 0.3f, 0});
    steps(1);
  }
  EXPECT_GT(other->world_position().x, 2.2f);
  rb->set_kinematic(false);
  steps(60);
  EXPECT_NEAR(c->world_position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsComponents, MovingAnObjectTakesItsBodyAndTheBodiesBelowIt) {
  floor();
  Object* plate = world.create("plate");
  plate->set_local_position({0, 0.1f, 0});
  plate->add<BoxCollider>()->size = {3, 0.2f, 3};
  plate->add<RigidBody>()->mass = 50;
  Object* c = crate({0, 0.45f, 0}, 5.0f, plate);
  steps(60);
  const glm::vec3 rel = c->world_position() - plate->world_position();
  plate->set_world_position({10, 0.1f, 0});
  steps(5);
  EXPECT_NEAR(phys.bodies().position(plate->get<RigidBody>()->body()).x, 10.0f, 0.01f);
  EXPECT_NEAR(c->world_position().x - plate->world_position().x, rel.x, 0.01f);
  EXPECT_NEAR(c->world_position().y, 0.45f, 0.02f);
}

TEST_F(PhysicsComponents, ARestingBodyStaysPutWhenTheBodyAboveItDrivesOff) {
  floor();
  Object* plate = world.create("plate");
  plate->set_local_position({0, 0.1f, 0});
  plate->add<BoxCollider>()->size = {1, 0.2f, 1};
  plate->add<RigidBody>()->mass = 50;
  Object* c =
      crate({3, 0.25f, 0}, 5.0f, plate);  // a child in the hierarchy, on the floor beside it
  steps(200);
  ASSERT_TRUE(c->get<RigidBody>()->is_sleeping());
  plate->get<RigidBody>()->set_velocity({0, 0, 5});
  steps(30);
  EXPECT_GT(plate->world_position().z, 2.0f);
  EXPECT_NEAR(c->world_position().z, 0.0f, 0.01f);
  EXPECT_NEAR(c->world_position().x, 3.0f, 0.01f);
}

TEST_F(PhysicsComponents, ATriggerOnAMovingBodyFollowsItAndReportsTheGround) {
  floor("ground");
  Object* body = world.create("body");
  body->set_local_position({0, 2, 0});
  body->add<BoxCollider>()->size = {1, 1, 1};
  body->add<RigidBody>()->mass = 20;
  Object* zone = world.create("zone", body);
  zone->set_local_position({0, 0.6f, 0});  // on the top face
  auto* z = zone->add<BoxCollider>();
  z->size = {0.8f, 0.2f, 0.8f};
  z->is_trigger = true;
  auto* log = zone->add<ContactLog>();
  steps(100);
  EXPECT_EQ(log->count("ground"), 0);
  // Upside down: the zone lands on the floor and says so; the body rests on the floor, not on the
  // zone.
  body->get<RigidBody>()->move_to({0, 2, 0}, glm::quat(glm::radians(glm::vec3(180, 0, 0))));
  steps(100);
  EXPECT_EQ(log->count("ground"), 1);
  EXPECT_NEAR(body->world_position().y, 0.5f, 0.02f);
  EXPECT_NEAR(zone->world_position().y, -0.1f, 0.03f);
}

TEST_F(PhysicsComponents, ForceModes) {
  for (float mass : {1.0f, 50.0f}) {
    Object* c = crate({0, 10, 0}, mass);
    auto* rb = c->get<RigidBody>();
    rb->set_use_gravity(false);
    rb->add_force({0, 0, 3}, ForceMode::velocity_change);
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-5f) << mass;
    rb->add_force({2, 0, 0}, ForceMode::acceleration);
    rb->add_force({mass, 0, 0}, ForceMode::force);
    rb->add_force({0, mass, 0}, ForceMode::impulse);
    EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-5f) << mass;
    steps(1);
    EXPECT_NEAR(rb->velocity().x, 3.0f * GameTime::kFixedStep, 1e-4f)
        << mass;  // 2 + 1 m/s² for one step
    steps(1);     // forces last one step
    EXPECT_NEAR(rb->velocity().x, 3.0f * GameTime::kFixedStep, 1e-4f) << mass;
    world.destroy(c);
  }
}

TEST_F(PhysicsComponents, HiddenOrDestroyedObjectsLoseTheirBodies) {
  floor();
  Object* c = crate({0, 1, 0});
  steps(1);
  ASSERT_EQ(phys.bodies().body_count(), 2u);
  const BodyId id = c->get<RigidBody>()->body();
  c->set_active(false);
  EXPECT_EQ(phys.bodies().body_count(), 1u);
  EXPECT_FALSE(phys.bodies().is_valid(id));
  c->set_active(true);
  steps(1);
  EXPECT_EQ(phys.bodies().body_count(), 2u);
  world.destroy(c);
  steps(1);
  EXPECT_EQ(phys.bodies().body_count(), 1u);
  // Never built: a crate hidden before the first step costs nothing.
  Object* late = crate({0, 1, 0});
  late->set_active(false);
  steps(1);
  EXPECT_EQ(phys.bodies().body_count(), 1u);
}

TEST_F(PhysicsComponents, RoadStripsCollideAlongTheirPath) {
  Object* road = world.create("road");
  auto* strip = road->add<RoadStrip>();
  strip->points = {{0, 0, 0}, {0, 0, 20}, {10, 0, 30}};
  strip->width = 4;
  road->add<MeshCollider>();
  Object* on = crate({0, 1, 10});
  Object* beside = crate({3, 1, 10});
  Object* bend = crate({6, 1, 27});
  steps(100);
  EXPECT_NEAR(on->world_position().y, 0.25f, 0.01f);
  EXPECT_NEAR(bend->world_position().y, 0.25f, 0.01f);
  EXPECT_LT(beside->world_position().y, -1.0f);
}

TEST_F(PhysicsComponents, MeshColliderBoxesAndBadTriangles) {
  Object* t = world.create("terrain");
  auto* m = t->add<MeshCollider>();
  m->boxes = {{{0, -0.5f, 0}, {10, 1, 10}, {0, 0, 0}}, {{20, -0.5f, 0}, {10, 1, 10}, {0, 0, 30}}};
  t->set_active(false);  // rebuilt with the boxes set
  t->set_active(true);
  Object* flat = crate({0, 1, 0});
  steps(100);
  EXPECT_NEAR(flat->world_position().y, 0.25f, 0.01f);
  Object* bad = world.create("bad");
  auto* b = bad->add<MeshCollider>();
  b->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  b->triangles = {0, 1, 7};
  bad->set_active(false);
  bad->set_active(true);
  const size_t before = phys.bodies().body_count();
  steps(1);
  EXPECT_EQ(phys.bodies().body_count(), before);  // refused with a logged problem, nothing made
}

// A 4 m cart on four wheels under one body.
class Cart : public PhysicsComponents {
 protected:
  Object* cart = nullptr;
  std::vector<Wheel*> wheels;
  std::vector<Object*> visuals;
  void SetUp() override {
    floor();
    cart = world.create("cart");
    cart->set_local_position({0, 1.0f, 0});
    auto* col = cart->add<BoxCollider>();
    col->size = {2, 0.6f, 4};
    for (int i = 0; i < 4; ++i) {
      Object* w = world.create("wheel_" + std::to_string(i), cart);
      w->set_local_position({i % 2 ? 0.9f : -0.9f, -0.5f, i < 2 ? 1.5f : -1.5f});
      Object* v = world.create("model", w);
      visuals.push_back(v);
      auto* wh = w->add<Wheel>();
      wh->radius = 0.4f;
      wh->suspension_distance = 0.3f;
      wh->steers = i < 2;
      wh->visual = v;
      wheels.push_back(wh);
    }
    cart->add<RigidBody>()->mass = 1000;
    steps(60);
  }
};

TEST_F(Cart, StandsOnItsWheels) {
  for (Wheel* w : wheels) EXPECT_TRUE(w->is_grounded());
  // The wheel centres one radius over the floor; the body 0.5 m above them less the
  // suspension's compression under the load.
  for (Object* v : visuals) EXPECT_NEAR(v->world_position().y, 0.4f, 0.02f);
  EXPECT_NEAR(cart->world_position().y, 0.4f + 0.5f - 9.81f / 4 / 60, 0.02f);
}

TEST_F(Cart, MotorTorqueDrivesItForwardAndTheWheelsRoll) {
  const glm::quat before = visuals[2]->world_rotation();
  for (int i = 2; i < 4; ++i) wheels[i]->set_motor_torque(800);
  steps(100);
  auto* rb = cart->get<RigidBody>();
  EXPECT_GT(rb->velocity().z, 2.0f);
  EXPECT_GT(cart->world_position().z, 2.0f);
  EXPECT_LT(std::abs(cart->world_position().x), 0.05f);
  EXPECT_LT(std::abs(glm::dot(before, visuals[2]->world_rotation())), 0.999f);
  // Steering right turns it towards +X.
  for (int i = 0; i < 2; ++i) wheels[i]->set_steer_angle(20);
  steps(100);
  EXPECT_GT(cart->world_position().x, 1.0f);
  EXPECT_FLOAT_EQ(wheels[0]->steer_angle(), 20.0f);
  // Brakes stop it.
  for (Wheel* w : wheels) {
    w->set_motor_torque(0);
    w->set_brake_torque(3000);
  }
  steps(250);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
}

TEST_F(Cart, AWheelHiddenLeavesTheOthersDriving) {
  wheels[3]->object().set_active(false);
  steps(1);
  EXPECT_FALSE(wheels[3]->is_grounded());
  EXPECT_TRUE(wheels[2]->is_grounded());
  wheels[2]->set_motor_torque(800);
  steps(60);
  EXPECT_GT(cart->get<RigidBody>()->velocity().z, 0.5f);
}

TEST_F(PhysicsComponents, AnEmptySceneChangeGivesAFreshWorld) {
  Object* c = crate({0, 1, 0});
  steps(1);
  PhysicsWorld* before = &phys.bodies();
  {
    World::DestroyScope unload(world);  // as a scene's unload does: deleted when it ends
    world.destroy(c);
  }
  phys.scene_unloaded(world);
  EXPECT_NE(&phys.bodies(), before);
  Object* again = crate({0, 1, 0});
  steps(1);
  EXPECT_TRUE(phys.bodies().is_valid(again->get<RigidBody>()->body()));
}

}  // namespace
}  // namespace eng
