#include "core/ads_controller.h"

namespace hv {

void AdsController::describe(eng::TypeBuilder<AdsController>& t) {}
ENG_COMPONENT(AdsController);

}  // namespace hv
