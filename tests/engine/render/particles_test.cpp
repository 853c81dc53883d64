// The particle emitter's simulation, on the CPU.
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace {

eng::ParticleSettings smoke() {
  eng::ParticleSettings s;
  s.emission_rate = 50;
  s.lifetime = 1.0f;
  s.start_speed = 2;
  s.cone_deg = 10;
  s.max_particles = 100;
  return s;
}

TEST(Particles, EmitsAtItsRateWhilePlayingAndStopsCleanly) {
  eng::ParticleEmitter e(smoke());
  e.step(0.5f, {0, 0, 0});
  EXPECT_TRUE(e.particles().empty());  // not playing yet
  e.play();
  EXPECT_TRUE(e.is_playing());
  for (int i = 0; i < 30; ++i) e.step(0.01f, {0, 0, 0});  // 0.3 s at 50/s
  EXPECT_NEAR(static_cast<int>(e.particles().size()), 15, 1);
  e.stop();
  EXPECT_FALSE(e.is_playing());
  EXPECT_TRUE(e.is_alive());  // the smoke already out lives on
  for (int i = 0; i < 120; ++i) e.step(0.01f, {0, 0, 0});
  EXPECT_TRUE(e.particles().empty());
  EXPECT_FALSE(e.is_alive());
  // Playing again after a stop emits again.
  e.play();
  e.step(0.1f, {0, 0, 0});
  EXPECT_FALSE(e.particles().empty());
  e.clear();
  EXPECT_TRUE(e.particles().empty());
  EXPECT_FALSE(e.is_playing());
}

TEST(Particles, RateChangesTakeEffectAndZeroRateEmitsNothing) {
  eng::ParticleEmitter e(smoke());
  e.play();
  e.set_emission_rate(0);
  for (int i = 0; i < 50; ++i) e.step(0.02f, {0, 0, 0});
  EXPECT_TRUE(e.particles().empty());
  EXPECT_TRUE(e.is_playing());  // playing with no emission, as idle exhaust
  e.set_emission_rate(-5);      // nonsense rates read as zero
  EXPECT_EQ(e.emission_rate(), 0.0f);
  e.set_emission_rate(100);
  e.step(0.1f, {0, 0, 0});
  EXPECT_NEAR(static_cast<int>(e.particles().size()), 10, 1);
}

TEST(Particles, OneShotEmitsForItsDurationThenFinishes) {
  eng::ParticleSettings s = smoke();
  s.looping = false;
  s.duration = 0.2f;
  s.burst = 5;
  eng::ParticleEmitter e(s);
  e.play();
  for (int i = 0; i < 50; ++i) e.step(0.01f, {0, 0, 0});
  EXPECT_FALSE(e.is_playing());
  EXPECT_NEAR(static_cast<int>(e.particles().size()), 5 + 10, 1);  // burst + 0.2 s at 50/s
}

TEST(Particles, MoveWithSpeedAndGravityInsideTheCone) {
  eng::ParticleSettings s = smoke();
  s.gravity = {0, -10, 0};
  s.burst = 20;
  s.emission_rate = 0;
  eng::ParticleEmitter e(s, 7);
  e.play();
  e.step(0.001f, {1, 2, 3}, {1, 0, 0});
  for (const auto& p : e.particles()) {
    EXPECT_NEAR(glm::distance(p.position, glm::vec3(1, 2, 3)), 0, 0.01f);
    float cos_angle = glm::dot(glm::normalize(p.velocity), glm::vec3(1, 0, 0));
    EXPECT_GT(cos_angle, std::cos(glm::radians(10.5f)));
  }
  for (int i = 0; i < 50; ++i) e.step(0.01f, {1, 2, 3}, {1, 0, 0});
  for (const auto& p : e.particles()) {
    EXPECT_LT(p.velocity.y, -4.0f);  // gravity pulled them down
    EXPECT_GT(p.position.x, 1.9f);   // ~2 units per second for 0.5 s
  }
}

TEST(Particles, PoolIsBoundedAndHitchesDoNotAvalanche) {
  eng::ParticleSettings s = smoke();
  s.max_particles = 30;
  s.emission_rate = 1000;
  s.lifetime = 100;
  eng::ParticleEmitter e(s);
  e.play();
  e.step(60.0f, {0, 0, 0});  // a minute-long hitch
  EXPECT_EQ(e.particles().size(), 30u);
  const auto* data = e.particles().data();
  for (int i = 0; i < 100; ++i) e.step(0.016f, {0, 0, 0});
  EXPECT_EQ(e.particles().data(), data);  // the pool never reallocates
  // Bad time steps change nothing.
  e.step(std::nanf(""), {0, 0, 0});
  e.step(-1, {0, 0, 0});
  EXPECT_EQ(e.particles().size(), 30u);
}

TEST(Particles, ColourAndSizeBlendOverALifetime) {
  eng::ParticleSettings s = smoke();
  s.start_colour = {1, 1, 1, 1};
  s.end_colour = {0, 0, 0, 0};
  s.start_size = 1;
  s.end_size = 3;
  eng::ParticleEmitter e(s);
  eng::Particle p{{0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f};
  EXPECT_NEAR(e.size_of(p), 2, 1e-5f);
  EXPECT_NEAR(e.colour_of(p).a, 0.5f, 1e-5f);
  p.age = 2;  // past its life (before removal): clamps at the end values
  EXPECT_NEAR(e.size_of(p), 3, 1e-5f);
}

}  // namespace
