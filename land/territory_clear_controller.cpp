/*
 * Each frame, while popUpOpen is set, copies the clock of the territory in active_territory to the
 * popup's time text and progress bar. TerritoryController sets both fields in But_PopUp_Open and
 * clears the flag in But_Ok; no time is counted here. The header is refreshed even while the popup
 * is closed.
 */
#include "land/territory_clear_controller.h"

#include <algorithm>

#include "core/game_controller.h"
#include "core/localisation.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "land/clock_text.h"
#include "land/territory_controller.h"

namespace hv {

namespace {
// Sets the text only when it differs, because on_frame comes here every frame with mostly
// unchanged words.
void put(eng::Text* t, const std::string& v) {
  if (t && t->text != v) t->set(v);
}
}  // namespace

void TerritoryClearController::on_frame() {
  if (popUpOpen) {
    eng::Object* o = active_territory.get();
    if (const TerritoryController* t = o ? o->get<TerritoryController>() : nullptr) {
      h = t->h;
      m = t->m;
      s = t->s;
      put(t_pop_up_time.get(), clock_text(h, m, s));
      // A clearing of no length (a broken record) shows as done, never as NaN.
      if (eng::Image* bar = img_progress_bar.get())
        bar->fill = t->time_start > 0 ? std::clamp(t->time_now / t->time_start, 0.0f, 1.0f) : 1.0f;
    }
  }
  if (const Localisation* loc = game_component<Localisation>())
    put(t_header.get(), loc->curr_clear);
}

void TerritoryClearController::describe(eng::TypeBuilder<TerritoryClearController>& t) {
  using T = TerritoryClearController;
  t.field("active_territory", &T::active_territory)
      .field("popUpOpen", &T::popUpOpen)
      .field("h", &T::h)
      .field("m", &T::m)
      .field("s", &T::s)
      .field("t_pop_up_time", &T::t_pop_up_time)
      .field("t_header", &T::t_header)
      .field("img_progress_bar", &T::img_progress_bar);
}
ENG_COMPONENT(TerritoryClearController);

}  // namespace hv
