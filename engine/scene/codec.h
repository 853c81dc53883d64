#pragma once
// How a field codec reaches Codec<T>. The .cpp that defines a Codec for a type of its
// own includes this and instantiates the field codec there, once:
//   template struct eng::FieldCodec<MyType>;
#include "engine/scene/json.h"
#include "engine/scene/types.h"

namespace eng {

template <class T, class Enable>
std::string FieldCodec<T, Enable>::read(void* value, const Json& j, LoadContext& ctx) {
  return Codec<T>::read(j, *static_cast<T*>(value), ctx);
}

template <class T, class Enable>
void FieldCodec<T, Enable>::write(const void* value, Json& out) {
  out = Codec<T>::write(*static_cast<const T*>(value));
}

}  // namespace eng
