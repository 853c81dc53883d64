#pragma once
// A CPU particle emitter (exhaust smoke, dust, building-site sparks). Simulation only;
// the renderer draws what particles() holds. No GL here.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace eng {

enum class ParticleLook : uint8_t { billboard, cube };

struct ParticleSettings {
  float emission_rate = 10.0f;   // particles per second while playing
  int burst = 0;                 // particles released at once by play()
  bool looping = true;           // false: emit for `duration`, then stop
  float duration = 1.0f;         // seconds of emission when not looping
  float lifetime = 1.0f;         // seconds
  float lifetime_spread = 0.0f;  // +- seconds
  float start_speed = 1.0f;      // units per second along the emission cone
  float speed_spread = 0.0f;     // +- units per second
  float cone_deg = 15.0f;        // half angle around the emission direction
  float start_size = 0.2f;
  float end_size = 0.2f;
  glm::vec4 start_colour{1.0f};
  glm::vec4 end_colour{1.0f, 1.0f, 1.0f, 0.0f};
  glm::vec3 gravity{0.0f, 0.0f, 0.0f};  // acceleration, units per second squared
  float spawn_radius = 0.0f;            // particles start within this sphere
  int max_particles = 256;              // fixed pool: emission beyond it waits
  ParticleLook look = ParticleLook::billboard;
};

struct Particle {
  glm::vec3 position;
  glm::vec3 velocity;
  float age;
  float lifetime;
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(const ParticleSettings& settings = {}, uint32_t seed = 1);

  // Starts emitting (restarts a finished one-shot); a playing emitter goes on playing.
  void play();
  // Stops emitting; live particles finish their lives.
  void stop();
  // Stops and removes every particle.
  void clear();
  // True while emitting (looping, or a one-shot within its duration).
  bool is_playing() const { return playing_; }
  // True while emitting or while particles are still alive.
  bool is_alive() const { return playing_ || !particles_.empty(); }

  void set_emission_rate(float per_second);
  float emission_rate() const { return settings_.emission_rate; }
  void set_looping(bool looping) { settings_.looping = looping; }
  bool looping() const { return settings_.looping; }
  const ParticleSettings& settings() const { return settings_; }
  // Replaces the settings; the pool keeps its particles up to the new maximum.
  void set_settings(const ParticleSettings& s);

  // Advances by dt seconds; new particles start at `position`, heading along `direction`.
  void step(float dt, glm::vec3 position, glm::vec3 direction = {0, 1, 0});

  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle at its age.
  glm::vec4 colour_of(const Particle& p) const;
  float size_of(const Particle& p) const;

 private:
  void spawn(glm::vec3 position, glm::vec3 direction);
  float random01();
  ParticleSettings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emit_clock_ = 0;  // seconds since play
  float emit_debt_ = 0;   // fractional particles owed
  int pending_burst_ = 0;
  uint32_t rng_;
};

}  // namespace eng
