#pragma once
// The rewarded-video dispatcher of the persistent object. Its requests and rewards come
// with the rewarded-video work; until then it only holds its place on the object.
#include "engine/scene/world.h"

namespace hv {

class AdsController : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<AdsController>& t);
};

}  // namespace hv
