/*
 * Simulates a pool of short-lived particles on the CPU. play() only arms the emitter; step() ages
 * and moves the live particles, then releases the burst and the continuous emission through
 * spawn(). stop() ends emission but leaves live particles for later steps to finish, so step() has
 * to keep being called after it. Randomness comes from the emitter's own generator state, so equal
 * seeds, settings and calls repeat the same effect.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace eng {

namespace {

float finite_or(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

}  // namespace

// Xorshift never leaves the state zero, so a zero seed becomes 1.
ParticleEmitter::ParticleEmitter(const ParticleSettings& settings, uint32_t seed)
    : rng_(seed ? seed : 1) {
  set_settings(settings);
}

void ParticleEmitter::set_settings(const ParticleSettings& s) {
  settings_ = s;
  settings_.max_particles = std::clamp(s.max_particles, 0, 100000);
  settings_.emission_rate = std::max(0.0f, finite_or(s.emission_rate, 0));
  // NaN or infinity becomes 0 here; spawn() still gives each particle at least 0.01 s.
  settings_.lifetime = std::max(0.0f, finite_or(s.lifetime, 0));
  // The pool is reserved once so that steady-state steps never allocate.
  particles_.reserve(static_cast<size_t>(settings_.max_particles));
  if (particles_.size() > static_cast<size_t>(settings_.max_particles))
    particles_.resize(static_cast<size_t>(settings_.max_particles));
}

void ParticleEmitter::play() {
  if (playing_) return;
  playing_ = true;
  // Resetting clock and debt gives a replayed one-shot its full duration, with no fraction left
  // from the previous run.
  emit_clock_ = 0;
  emit_debt_ = 0;
  pending_burst_ = std::max(0, settings_.burst);
}

void ParticleEmitter::stop() {
  playing_ = false;
  pending_burst_ = 0;
}

void ParticleEmitter::clear() {
  stop();
  particles_.clear();
}

void ParticleEmitter::set_emission_rate(float per_second) {
  settings_.emission_rate = std::max(0.0f, finite_or(per_second, 0));
}

float ParticleEmitter::random01() {
  // xorshift32: the emitter's own sequence, so effects never disturb the game's random.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits over 2^24 fit a float exactly, so the result is in [0, 1) and never rounds up
  // to 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleEmitter::spawn(glm::vec3 position, glm::vec3 direction) {
  if (particles_.size() >= static_cast<size_t>(settings_.max_particles)) return;
  glm::vec3 axis =
      glm::dot(direction, direction) > 1e-12f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
  // The cross product with a nearly parallel helper would vanish, so an almost vertical axis uses
  // X instead.
  glm::vec3 helper = std::abs(axis.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  glm::vec3 u = glm::normalize(glm::cross(axis, helper)), v = glm::cross(axis, u);
  // A direction inside the cone, uniform over its cap.
  float cos_max = std::cos(glm::radians(std::clamp(settings_.cone_deg, 0.0f, 180.0f)));
  // Area on a sphere grows evenly with the cosine, so the cosine is drawn, not the angle; at 180
  // degrees it spans 1 to -1, the whole sphere.
  float cos_t = 1.0f - random01() * (1.0f - cos_max);
  float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
  float phi = random01() * glm::two_pi<float>();
  glm::vec3 dir = axis * cos_t + (u * std::cos(phi) + v * std::sin(phi)) * sin_t;
  float speed = settings_.start_speed + (random01() * 2 - 1) * settings_.speed_spread;
  glm::vec3 offset(0);
  if (settings_.spawn_radius > 0) {
    glm::vec3 r(random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1);
    // 0.577 is about 1/sqrt(3): it keeps the corners of the random cube within spawn_radius.
    offset = r * settings_.spawn_radius * 0.577f;
  }
  float life =
      std::max(0.01f, settings_.lifetime + (random01() * 2 - 1) * settings_.lifetime_spread);
  particles_.push_back(Particle{position + offset, dir * speed, 0.0f, life});
}

void ParticleEmitter::step(float dt, glm::vec3 position, glm::vec3 direction) {
  // The negated test also turns away NaN.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // Age and move; dead particles are swapped out (order does not matter for drawing).
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The index stays put so that the particle moved into this slot is aged too.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += settings_.gravity * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  if (!playing_) return;
  for (; pending_burst_ > 0; --pending_burst_) spawn(position, direction);
  float active = dt;
  // A one-shot emits only for what is left of its duration: with duration 1, clock 0.9 and dt
  // 0.25, about 0.1 s counts.
  if (!settings_.looping) active = std::clamp(settings_.duration - emit_clock_, 0.0f, dt);
  emit_clock_ += dt;
  emit_debt_ += settings_.emission_rate * active;
  // A long hitch emits at most one pool's worth, not an avalanche.
  emit_debt_ = std::min(emit_debt_, static_cast<float>(settings_.max_particles));
  while (emit_debt_ >= 1.0f) {
    emit_debt_ -= 1.0f;
    spawn(position, direction);
  }
  if (!settings_.looping && emit_clock_ >= settings_.duration) playing_ = false;
}

glm::vec4 ParticleEmitter::colour_of(const Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return glm::mix(settings_.start_colour, settings_.end_colour, t);
}

float ParticleEmitter::size_of(const Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return glm::mix(settings_.start_size, settings_.end_size, t);
}

}  // namespace eng
