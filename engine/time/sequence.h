#pragma once
// Timed sequences: coroutines that wait seconds of game time between their steps.
//
//   eng::Sequence Blink() { show(); co_await eng::wait_seconds(0.5f); hide(); }
//   start_sequence(Blink());   // from a component
#include <coroutine>
#include <exception>

namespace eng {

class Sequence {
 public:
  struct promise_type {
    double wake_at = 0;             // game time at which the wait is over
    long long suspended_frame = 0;  // a wait always lasts past the frame it began in
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();
  // Hands the coroutine to the runner.
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_ = nullptr;
};

// co_await this to wait the given seconds of game time (held while the time scale is 0).
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(float s) {
  return WaitSeconds{s};
}
// Waits until the next frame.
inline WaitSeconds next_frame() {
  return WaitSeconds{0.0f};
}

}  // namespace eng
