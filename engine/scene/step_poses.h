#pragma once
// Where objects that move in fixed steps are drawn: physics runs at 50 steps a second and
// the screen at its own rate, so a frame drawn between two steps shows each such object
// between its poses of those steps (smooth at 60 fps and at any other rate). Bodies moved
// by physics follow by themselves (the physics service enlists them); other objects moved
// in fixed steps, such as a chase camera, ask with follow().
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/scene/world.h"

namespace eng {

class StepPoses : public Service {
 public:
  // Joins the world's services: after the physics service, so a step's poses are final.
  explicit StepPoses(World& w);
  ~StepPoses() override;
  StepPoses(const StepPoses&) = delete;
  StepPoses& operator=(const StepPoses&) = delete;

  // The service of a world, or nullptr.
  static StepPoses* of(const World& w);

  // Draws the object (and what hangs below it) between its step poses from the next step on.
  void follow(const Object& o);
  // The matrix that carries the object's pose now to the pose it is drawn at; identity for
  // an object that does not follow and has nothing above it that does.
  glm::mat4 draw_offset(const Object& o) const;
  // The pose an object is drawn at (its world matrix with the offset).
  glm::mat4 draw_matrix(const Object& o) const { return draw_offset(o) * o.world_matrix(); }

  void physics_phase(World& w, float step) override;
  void scene_unloaded(World& w) override;

 private:
  struct Track {
    ObjectId id;
    glm::vec3 p0{0.0f}, p1{0.0f};  // world positions after the last two steps
    glm::quat q0{1, 0, 0, 0}, q1{1, 0, 0, 0};
    bool seen = false;  // has a step pose yet
  };
  const glm::mat4* offset_of(const Track& t, size_t slot) const;

  World& world_;
  std::vector<Track> tracks_;
  std::vector<int> slot_of_;  // by object index: the track's slot + 1, 0 for none
  // The offsets of the frame being drawn, made on first use in that frame.
  mutable std::vector<glm::mat4> offsets_;
  mutable std::vector<char> offset_state_;  // 0 not made, 1 made, 2 identity
  mutable long long offsets_frame_ = -1;
  mutable double offsets_fraction_ = -1;
};

}  // namespace eng
