/*
 * Logs a sequence that throws, frees coroutine frames a Sequence still owns, and stamps each wait
 * with its wake time and frame.
 */
#include "engine/time/sequence.h"

#include "engine/platform/log.h"
#include "engine/scene/world.h"

namespace eng {

void Sequence::promise_type::unhandled_exception() {
  // A failing sequence ends; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    log_problem(std::string("a timed sequence failed: ") + e.what());
  } catch (...) {
    log_problem("a timed sequence failed");
  }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    // The frame held so far is freed first; nothing else would free it.
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Sequence::~Sequence() {
  if (h_) h_.destroy();
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
  const GameTime& t = world().time();
  // Negative waits count as zero; 0.5 at 12.0 gives 12.5.
  h.promise().wake_at = t.now() + (seconds > 0 ? seconds : 0);
  h.promise().suspended_frame = t.frame();
}

}  // namespace eng
