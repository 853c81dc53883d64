#pragma once
// Puts a test's side of a port in place for a scope, and the game's back after it.
#include "core/ports.h"

namespace test {

template <class Port>
class PortSwap {
 public:
  explicit PortSwap(Port* p) : before_(hv::install_port(p)) {}
  ~PortSwap() { hv::install_port(before_); }
  PortSwap(const PortSwap&) = delete;
  PortSwap& operator=(const PortSwap&) = delete;

 private:
  Port* before_;
};

}  // namespace test
