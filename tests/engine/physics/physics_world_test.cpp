/*
 * Runs small scenes in PhysicsWorld at a fixed time step and compares positions, velocities,
 * contacts and ray hits with values worked out by hand. Tests build their own world, fill it
 * mostly with ground() and box(), and advance it with run(). Contact begins describe the latest
 * step and have to be read after each one, while touching() tells whether a pair is in contact
 * now. Bodies are named by ids that become invalid on removal, even when their slot is used again.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include "engine/platform/log.h"

namespace eng {
namespace {

// 50 steps make one second of simulated time, so run(w, 150) is three seconds.
constexpr float kStep = 0.02f;

BodyId ground(PhysicsWorld& w) {
  BodySettings s;
  s.shape.half_extents = {20, 0.5f, 20};
  // Half a metre down with a half height of 0.5 puts the top face at y = 0, so the 1 m boxes of
  // these tests rest with their centre at 0.5. The contact and ray tests look for this tag and
  // user id.
  s.position = {0, -0.5f, 0};
  s.tag = "ground";
  s.user_id = 100;
  return w.create_body(s);
}

// at is the centre of a cube 1 m wide; a mass of 0 gives a static body.
BodySettings box(glm::vec3 at, float mass = 1.0f) {
  BodySettings s;
  s.shape.half_extents = glm::vec3(0.5f);
  s.mass = mass;
  s.position = at;
  s.tag = "crate";
  s.user_id = 7;
  return s;
}

// A 1 m cube given as a mesh; with mass it collides as its hull.
ShapeSettings cube_hull() {
  ShapeSettings hull;
  hull.kind = ShapeKind::mesh;
  // z changes fastest and x slowest, so vertices 0 to 3 lie on the side x = -0.5 and 4 to 7 on x =
  // 0.5.
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f}) hull.vertices.push_back({x, y, z});
  // These four triangles cover the two x sides only. The hull is spanned by the eight vertices, so
  // a body with mass still collides as a closed cube.
  hull.indices = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7};
  return hull;
}

void run(PhysicsWorld& w, int steps) {
  for (int i = 0; i < steps; ++i) w.step(kStep);
}

// Begins seen over a number of steps, between a and b only.
int begins_between(PhysicsWorld& w, BodyId a, BodyId b, int steps) {
  int n = 0;
  for (int i = 0; i < steps; ++i) {
    // The begins are read after each step, because the next step replaces them; reading once at
    // the end would miss earlier ones. A pair may be reported in either order, so both are
    // accepted.
    w.step(kStep);
    for (const ContactBegin& c : w.contact_begins())
      if ((c.a == a && c.b == b) || (c.a == b && c.b == a)) ++n;
  }
  return n;
}

TEST(PhysicsWorld, DroppedBoxSettlesAtRestHeightAndSleeps) {
  PhysicsWorld w;
  ground(w);
  BodyId b = w.create_body(box({0, 3, 0}));
  // Falling 2.5 m takes about 0.7 s, which leaves over two of the three seconds for settling.
  run(w, 150);
  EXPECT_NEAR(w.position(b).y, 0.5f, 0.01f);
  EXPECT_NEAR(glm::length(w.velocity(b)), 0.0f, 0.01f);
  run(w, 150);
  EXPECT_TRUE(w.is_sleeping(b));
}

TEST(PhysicsWorld, ShapesRestOnTheirLowestPart) {
  struct Case {
    const char* name;
    ShapeSettings shape;
    float rest_y;  // body origin at rest
  };
  ShapeSettings compound;
  compound.kind = ShapeKind::compound;
  // The large cube reaches down to -0.5 and the small one, centred at -0.75 with half size 0.25,
  // down to -1. The origin therefore rests 1 m above the ground.
  compound.parts = {{{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 0, 0, 0}},
                    {{0.25f, 0.25f, 0.25f}, {0, -0.75f, 0}, {1, 0, 0, 0}}};
  for (const Case& c : {Case{"compound", compound, 1.0f}, Case{"hull", cube_hull(), 0.5f}}) {
    PhysicsWorld w;
    ground(w);
    BodySettings s = box({0, 3, 0});
    s.shape = c.shape;
    BodyId b = w.create_body(s);
    ASSERT_TRUE(b) << c.name;
    run(w, 150);
    EXPECT_NEAR(w.position(b).y, c.rest_y, 0.02f) << c.name;
  }
}

TEST(PhysicsWorld, BoxRestsOnTriangleMeshGround) {
  PhysicsWorld w;
  BodySettings g;
  g.shape.kind = ShapeKind::mesh;
  g.shape.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  // Both triangles are wound so that their normals point up, towards the falling box.
  g.shape.indices = {0, 2, 1, 0, 3, 2};
  ASSERT_TRUE(w.create_body(g));
  BodyId b = w.create_body(box({0, 2, 0}));
  run(w, 150);
  EXPECT_NEAR(w.position(b).y, 0.5f, 0.01f);
}

TEST(PhysicsWorld, UnusableSettingsGiveNoBody) {
  BodySettings flat = box({0, 0, 0});
  // A half extent of 0 leaves the box without height.
  flat.shape.half_extents = {1, 0, 1};
  BodySettings bad_mesh = box({0, 0, 0});
  bad_mesh.shape.kind = ShapeKind::mesh;
  bad_mesh.shape.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  bad_mesh.shape.indices = {0, 1, 3};  // 3 is past the end
  // A compound with no parts has nothing to collide with.
  BodySettings empty = box({0, 0, 0});
  empty.shape.kind = ShapeKind::compound;
  BodySettings negative = box({0, 0, 0}, -1.0f);
  for (const BodySettings& s : {flat, bad_mesh, empty, negative}) {
    PhysicsWorld w;
    clear_log_lines();
    // A refused body gives an id that tests false, leaves a line in the log and takes up no place
    // in the world.
    EXPECT_FALSE(w.create_body(s));
    EXPECT_TRUE(log_contains("physics:"));
    EXPECT_EQ(w.body_count(), 0u);
  }
}

TEST(PhysicsWorld, SolidContactBeginsOnceWhileResting) {
  PhysicsWorld w;
  BodyId g = ground(w);
  BodyId b = w.create_body(box({0, 1.0f, 0}));
  int begins = 0;
  for (int i = 0; i < 300; ++i) {  // long enough for the box to fall asleep
    w.step(kStep);
    for (const ContactBegin& c : w.contact_begins()) {
      ++begins;
      // Which body comes first in a pair is not fixed, so the tag and user id are checked on the
      // side where each body turned up.
      const bool a_is_box = c.a == b;
      EXPECT_EQ(a_is_box ? c.b : c.a, g);
      EXPECT_EQ(a_is_box ? c.tag_a : c.tag_b, "crate");
      EXPECT_EQ(a_is_box ? c.tag_b : c.tag_a, "ground");
      EXPECT_EQ(a_is_box ? c.user_b : c.user_a, 100u);
      EXPECT_FALSE(c.trigger);
    }
  }
  EXPECT_EQ(begins, 1);
  EXPECT_TRUE(w.is_sleeping(b));
  // Falling asleep does not end the contact: the pair still counts as touching and no second begin
  // is reported.
  EXPECT_TRUE(w.touching(b, g));
}

// Bullet keeps points of pairs about to meet (its general convex test does); a hair's gap
// is not a touch.
TEST(PhysicsWorld, NearMissIsNotATouch) {
  for (float gap : {0.0f, 0.01f, 0.015f}) {
    PhysicsWorld w;
    BodyId g = ground(w);
    // The hull reaches 0.5 below its centre plus 0.01 of margin, so at 0.51 the surfaces just
    // meet. Without gravity the gap stays as it was set.
    BodySettings s = box({0, 0.51f + gap, 0});  // the hull's thin margin adds 1 cm
    s.shape = cube_hull();
    s.gravity = false;
    BodyId b = w.create_body(s);
    EXPECT_EQ(begins_between(w, g, b, 10), gap == 0.0f ? 1 : 0) << gap;
    EXPECT_EQ(w.touching(g, b), gap == 0.0f) << gap;
  }
}

// A pad on the road and a crash zone riding on a moving body: both must see the other side.
TEST(PhysicsWorld, TriggerBeginsOncePerEntry) {
  struct Case {
    const char* name;
    bool trigger_moves;  // kinematic trigger over static ground, else static trigger with a moving
                         // box
  };
  for (const Case& c : {Case{"static pad", false}, Case{"moving zone", true}}) {
    PhysicsWorld w;
    BodySettings t;
    t.shape.half_extents = {1, 1, 1};
    t.position = {0, 0, 0};
    t.is_trigger = true;
    t.kinematic = c.trigger_moves;
    t.tag = "zone";
    BodyId trigger = w.create_body(t);
    BodySettings o = box({0, 0.2f, 0});
    o.gravity = false;
    // With a moving trigger the other box has mass 0 and is static, so in both cases just one of
    // the two can move.
    o.mass = c.trigger_moves ? 0.0f : 1.0f;
    BodyId other = w.create_body(o);
    ASSERT_TRUE(trigger && other) << c.name;
    BodyId mover = c.trigger_moves ? trigger : other;

    EXPECT_EQ(begins_between(w, trigger, other, 60), 1) << c.name;
    EXPECT_TRUE(w.touching(trigger, other)) << c.name;
    // 10 m is well beyond the 1.5 m at which a zone of half size 1 and a box of half size 0.5
    // still meet.
    w.set_position(mover, {10, 0, 0});
    EXPECT_EQ(begins_between(w, trigger, other, 5), 0) << c.name;
    EXPECT_FALSE(w.touching(trigger, other)) << c.name;
    w.set_position(mover, c.trigger_moves ? glm::vec3(0, 0, 0) : glm::vec3(0, 0.2f, 0));
    // A single step after coming back has to report the new entry, and the 30 steps spent inside
    // after it report nothing more.
    w.step(kStep);
    ASSERT_EQ(w.contact_begins().size(), 1u) << c.name;
    EXPECT_TRUE(w.contact_begins()[0].trigger) << c.name;
    EXPECT_EQ(begins_between(w, trigger, other, 30), 0) << c.name;
  }
}

TEST(PhysicsWorld, TriggerNeitherPushesNorIsPushed) {
  PhysicsWorld w;
  ground(w);
  // The pad fills y from 0 to 1. If it were solid, the box would stop on top of it at 1.5 instead
  // of 0.5.
  BodySettings t = box({0, 0.5f, 0});
  t.mass = 0;
  t.is_trigger = true;
  w.create_body(t);
  BodyId b = w.create_body(box({0, 3, 0}));
  run(w, 150);
  EXPECT_NEAR(w.position(b).y, 0.5f, 0.01f);  // fell through the pad onto the ground
}

TEST(PhysicsWorld, LostCrateLetsOthersThrough) {
  PhysicsWorld w;
  ground(w);
  BodyId lost = w.create_body(box({0, 0.5f, 0}));
  run(w, 20);
  // Made kinematic before its collision response goes; otherwise gravity would pull it down
  // through the ground.
  w.set_kinematic(lost, true);
  w.set_collision_response(lost, false);
  BodyId falling = w.create_body(box({0, 3, 0}));
  run(w, 150);
  // A crate that still held others up would leave this one at 1.5. Now both end at the same place.
  EXPECT_NEAR(w.position(falling).y, 0.5f, 0.01f);
  EXPECT_NEAR(w.position(lost).y, 0.5f, 0.01f);  // kinematic: stays where it was
}

TEST(PhysicsWorld, RemovedBodyIdsAreInvalid) {
  PhysicsWorld w;
  BodyId g = ground(w);
  BodyId b = w.create_body(box({0, 0.5f, 0}));
  w.step(kStep);
  ASSERT_EQ(w.contact_begins().size(), 1u);
  EXPECT_TRUE(w.remove_body(b));
  EXPECT_TRUE(w.contact_begins().empty());  // the pair went with the body
  EXPECT_FALSE(w.is_valid(b));
  // Removing a body twice is refused with false and changes nothing else.
  EXPECT_FALSE(w.remove_body(b));
  EXPECT_FALSE(w.touching(b, g));
  w.set_velocity(b, {1, 2, 3});  // harmless
  w.add_force(b, {1, 2, 3});
  // Reading through a dead id gives zero or empty values instead of those of another body.
  EXPECT_EQ(w.velocity(b), glm::vec3(0.0f));
  EXPECT_EQ(w.tag(b), "");

  BodyId again = w.create_body(box({0, 0.6f, 0}));
  // An id is more than its slot index. Without the difference, an old id would quietly act on the
  // new body in the same slot.
  EXPECT_EQ(again.index, b.index);  // the slot is reused...
  EXPECT_FALSE(again == b);         // ...under a new id
  EXPECT_FALSE(w.is_valid(b));
  EXPECT_TRUE(w.is_valid(again));
  EXPECT_EQ(w.body_count(), 2u);
  EXPECT_FALSE(w.is_valid(BodyId{}));
}

// Removing, switching off or moving away what a sleeping crate rests on lets it fall.
TEST(PhysicsWorld, SleepingStackFallsWhenItsBaseGoes) {
  enum How { removed, switched_off, static_moved };
  for (How how : {removed, switched_off, static_moved}) {
    PhysicsWorld w;
    ground(w);
    // The base is static only in the case where it is moved; in the other two it is an ordinary
    // crate asleep under the top one.
    BodyId base = w.create_body(box({0, 0.5f, 0}, how == static_moved ? 0.0f : 1.0f));
    BodyId top = w.create_body(box({0, 1.5f, 0}));
    run(w, 200);
    // Sleeping bodies are not simulated, so the top crate would hang in the air if the loss of its
    // base did not wake it.
    ASSERT_TRUE(w.is_sleeping(top));
    if (how == removed) w.remove_body(base);
    if (how == switched_off) w.set_collision_enabled(base, false);
    if (how == static_moved) w.set_position(base, {5, 0.5f, 0});
    run(w, 100);
    EXPECT_NEAR(w.position(top).y, 0.5f, 0.01f) << how;
  }
}

TEST(PhysicsWorld, KinematicSwitchKeepsGravitySetting) {
  PhysicsWorld w;
  BodyId floating = w.create_body(box({0, 5, 0}));
  BodyId normal = w.create_body(box({3, 5, 0}));
  // Turned off before the kinematic switch, so that switching back would show if it turned gravity
  // on for every body.
  w.set_gravity_enabled(floating, false);
  for (BodyId id : {floating, normal}) {
    w.set_kinematic(id, true);
    EXPECT_TRUE(w.is_kinematic(id));
  }
  run(w, 25);
  EXPECT_FLOAT_EQ(w.position(normal).y, 5.0f);  // kinematic bodies do not fall
  EXPECT_FLOAT_EQ(w.mass(normal), 1.0f);
  for (BodyId id : {floating, normal}) w.set_kinematic(id, false);
  EXPECT_FALSE(w.gravity_enabled(floating));
  EXPECT_TRUE(w.gravity_enabled(normal));
  run(w, 25);
  EXPECT_FLOAT_EQ(w.position(floating).y, 5.0f);
  // Half a second of free fall is a drop of about 1.25 m, from 5 to about 3.75.
  EXPECT_LT(w.position(normal).y, 4.0f);
}

TEST(PhysicsWorld, ForcesLastOneStepAccelerationIgnoresMass) {
  for (float mass : {2.0f, 50.0f}) {
    PhysicsWorld w;
    w.set_gravity({0, 0, 0});
    BodyId b = w.create_body(box({0, 0, 0}, mass));
    w.add_force(b, {10, 0, 0});
    w.add_acceleration(b, {0, 3, 0});
    w.step(kStep);
    // The force gives 10 / 2 * 0.02 = 0.1 m/s at 2 kg and 0.004 at 50 kg, while the acceleration
    // gives 0.06 to both.
    EXPECT_NEAR(w.velocity(b).x, 10 / mass * kStep, 1e-5f);
    EXPECT_NEAR(w.velocity(b).y, 3 * kStep, 1e-5f);
    w.step(kStep);  // nothing added again: the speed stays
    EXPECT_NEAR(w.velocity(b).x, 10 / mass * kStep, 1e-5f);
    // A velocity change acts at once and ignores mass: it is read back without a step in between.
    w.add_velocity_change(b, {0, 0, 2});
    EXPECT_FLOAT_EQ(w.velocity(b).z, 2.0f);
    w.add_angular_velocity_change(b, {0, 1, 0});
    EXPECT_FLOAT_EQ(w.angular_velocity(b).y, 1.0f);
  }
}

TEST(PhysicsWorld, FreeFallFollowsWorldGravity) {
  PhysicsWorld w;
  BodyId b = w.create_body(box({0, 100, 0}));
  run(w, 50);
  EXPECT_NEAR(w.velocity(b).y, -9.81f, 0.01f);
  w.set_gravity({0, -20, 0});
  // The first second reaches -9.81 and the second adds -20. The fall covers about 25 m of the 100,
  // and there is no ground to hit.
  run(w, 50);
  EXPECT_NEAR(w.velocity(b).y, -29.81f, 0.02f);
}

TEST(PhysicsWorld, SleepingBodyWakesWhenPushed) {
  PhysicsWorld w;
  ground(w);
  BodyId b = w.create_body(box({0, 0.5f, 0}));
  run(w, 200);
  ASSERT_TRUE(w.is_sleeping(b));
  w.add_force(b, {0, 0, 0});  // nothing to do: stays asleep
  w.step(kStep);
  EXPECT_TRUE(w.is_sleeping(b));
  // 2000 N on 1 kg for one step gives about 40 m/s upwards, far more than gravity takes away in
  // that time.
  w.add_force(b, {0, 2000, 0});
  w.step(kStep);
  EXPECT_FALSE(w.is_sleeping(b));
  EXPECT_GT(w.velocity(b).y, 1.0f);
}

// The body reports where it is placed; only the point forces act through moves.
TEST(PhysicsWorld, CentreOfMassMovesWithoutMovingTheBody) {
  PhysicsWorld w;
  w.set_gravity({0, 0, 0});
  BodyId b = w.create_body(box({1, 2, 3}));
  const glm::quat turn = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  // Turned first, so that the body's axes differ from the world's: the centre read back below is
  // still (0, 0, 1), in the body's own frame.
  w.set_rotation(b, turn);
  w.set_center_of_mass(b, {0, 0, 1});
  // Bullet places a body by its centre of mass, so moving that point has to be made up for, or the
  // reported position would jump by 1 m.
  EXPECT_NEAR(glm::length(w.position(b) - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_EQ(w.center_of_mass(b), glm::vec3(0, 0, 1));
  w.add_force(b, {0, 10, 0});  // through the centre of mass: no spin
  w.step(kStep);
  EXPECT_NEAR(glm::length(w.angular_velocity(b)), 0.0f, 1e-5f);
  // An upward 10 N at a level distance of 1 m from the centre is a torque of 10 Nm.
  w.add_force_at(b, {0, 10, 0}, w.position(b));  // at the origin, 1 m off the centre: spins
  w.step(kStep);
  EXPECT_GT(glm::length(w.angular_velocity(b)), 0.05f);
}

TEST(PhysicsWorld, RaycastFindsClosestSolidBody) {
  PhysicsWorld w;
  BodyId g = ground(w);
  BodySettings pad = box({0, 0.5f, 0}, 0);
  pad.is_trigger = true;
  BodyId trigger = w.create_body(pad);
  BodyId crate = w.create_body(box({3, 0.5f, 0}, 0));

  // The two arguments are the ends of the ray. It meets the ground's top at y = 0, 10 m below its
  // start.
  auto hit = w.raycast({0, 10, 0}, {0, -10, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, g);  // the trigger is looked through
  EXPECT_EQ(hit->user_id, 100u);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);

  RayFilter triggers;
  triggers.hit_triggers = true;
  // The pad's top at y = 1 lies above the ground, so it is the closest hit once triggers count.
  EXPECT_EQ(w.raycast({0, 10, 0}, {0, -10, 0}, triggers)->body, trigger);
  EXPECT_EQ(w.raycast({3, 10, 0}, {3, -10, 0})->body, crate);
  RayFilter skip_crate;
  skip_crate.ignore = crate;
  EXPECT_EQ(w.raycast({3, 10, 0}, {3, -10, 0}, skip_crate)->body, g);
  // A body with its collision switched off is left out of ray tests too, so the ray goes on to the
  // ground.
  w.set_collision_enabled(crate, false);
  EXPECT_EQ(w.raycast({3, 10, 0}, {3, -10, 0})->body, g);
  // The ray ends at y = 5, above everything in the scene, and does not carry on past its end
  // point.
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, 5, 0}));
}

}  // namespace
}  // namespace eng
