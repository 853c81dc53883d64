// How scene files write a house's facing: "Right_1".."Right_4", or 0..3.
#include "engine/scene/codec.h"
#include "town/house_controller.h"

// Returns an empty string on success and the error text otherwise, in which case v keeps its
// value. 2 and "Right_3" both give Right_3.
std::string eng::Codec<hv::House_Vision>::read(const Json& j, hv::House_Vision& v, LoadContext&) {
  static const char* names[] = {"Right_1", "Right_2", "Right_3", "Right_4"};
  if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 3) {
    v = static_cast<hv::House_Vision>(j.get<int>());
    return {};
  }
  if (j.is_string())
    for (int i = 0; i < 4; ++i)
      if (j.get<std::string>() == names[i]) {
        v = static_cast<hv::House_Vision>(i);
        return {};
      }
  return "expected Right_1..Right_4 or 0..3";
}

eng::Json eng::Codec<hv::House_Vision>::write(hv::House_Vision v) {
  // Written as a number, which read accepts as well, so a saved value loads back unchanged.
  return static_cast<int>(v);
}

template struct eng::FieldCodec<hv::House_Vision>;
