// Frames drawn between physics steps (50 a second) show the truck, a crate and the chase
// camera between their poses of the last two steps, where the frame's moment puts them: at
// 60 fps, 144 fps or 30 fps the drawn motion is even where the stepped poses judder.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/road/road_fixture.h"

namespace {

TEST_F(RoadTest, DrawnPosesLieBetweenTheLastTwoSteps) {
  for (float fps : {60.0f, 144.0f, 30.0f}) {
    SCOPED_TRACE(fps);
    load();
    pedals(1, 0);
    run(2);  // under way
    eng::Object* watched[] = {player(), world.find("brick_1"), world.find("Main Camera")};
    for (eng::Object* o : watched) ASSERT_NE(o, nullptr);
    glm::vec3 before[3], after[3];
    for (int i = 0; i < 3; ++i) before[i] = after[i] = watched[i]->world_position();
    bool known = false;  // both step poses seen from here
    std::vector<float> drawn_moves, stepped_moves;
    glm::vec3 last_drawn = poses.draw_matrix(*watched[0])[3];
    for (int f = 0; f < 150; ++f) {
      const long long steps = phys.steps();
      world.run_frame(1.0f / fps);
      const long long made = phys.steps() - steps;
      if (made == 1) {
        for (int i = 0; i < 3; ++i) {
          before[i] = after[i];
          after[i] = watched[i]->world_position();
        }
        known = true;
      } else if (made > 1) {
        known = false;  // the one before the last was not seen from here
        for (int i = 0; i < 3; ++i) before[i] = after[i] = watched[i]->world_position();
      }
      const float a = static_cast<float>(world.time().step_fraction());
      ASSERT_GE(a, 0.0f);
      ASSERT_LE(a, 1.0f);
      for (int i = 0; known && i < 3; ++i) {
        const glm::vec3 drawn(poses.draw_matrix(*watched[i])[3]);
        EXPECT_LT(glm::distance(drawn, glm::mix(before[i], after[i], a)), 1e-3f)
            << "object " << i << " frame " << f;
        // On the segment between the two step poses.
        const glm::vec3 seg = after[i] - before[i];
        if (glm::dot(seg, seg) > 1e-8f) {
          const float t = glm::dot(drawn - before[i], seg) / glm::dot(seg, seg);
          EXPECT_GE(t, -1e-3f);
          EXPECT_LE(t, 1.0f + 1e-3f);
        }
      }
      const glm::vec3 drawn(poses.draw_matrix(*watched[0])[3]);
      drawn_moves.push_back(glm::distance(drawn, last_drawn));
      stepped_moves.push_back(made ? glm::distance(after[0], before[0]) : 0.0f);
      last_drawn = drawn;
    }
    pedals(0, 0);
    // At 60 and 144 fps some frames see no step and others one: the stepped truck stands
    // still every few frames; the drawn one moves every frame, each frame about as far as
    // the one before (it speeds up only slowly).
    if (fps > 50.0f) {
      EXPECT_EQ(*std::min_element(stepped_moves.begin() + 10, stepped_moves.end()), 0.0f);
      for (size_t k = 11; k < drawn_moves.size(); ++k) {
        EXPECT_GT(drawn_moves[k], 0.0f);
        EXPECT_NEAR(drawn_moves[k], drawn_moves[k - 1], 0.2f * drawn_moves[k - 1])
            << "uneven drawn motion at frame " << k;
      }
    }
  }
}

// A truck put somewhere else at once is drawn there at once, not swept across.
TEST_F(RoadTest, ATeleportIsDrawnWhereTheTruckNowIs) {
  load();
  run(0.5f);
  truck()->ResetPos();
  eng::RigidBody* rb = player()->get<eng::RigidBody>();
  rb->move_to(player()->world_position() + glm::vec3(0, 0, 40), player()->world_rotation());
  const glm::vec3 drawn(poses.draw_matrix(*player())[3]);
  EXPECT_LT(glm::distance(drawn, player()->world_position()), 1e-4f);
  world.run_frame(1.0f / 60.0f);
  world.run_frame(1.0f / 60.0f);
  const glm::vec3 later(poses.draw_matrix(*player())[3]);
  EXPECT_LT(glm::distance(later, player()->world_position()), 0.5f);
}

}  // namespace
