#pragma once
// What a component's header needs, and no more: objects, components, handles and the
// references fields hold, plus the names that `describe` and the codecs are declared
// against. The registry itself (engine/scene/types.h) and the world (world.h) are for
// the .cpp files: a header that includes this one stays cheap to compile.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/scene/object.h"

namespace eng {

// Ordered, so that components attach and wake in the order a file lists them.
using Json = nlohmann::ordered_json;

class World;
class LoadContext;
class Sequence;
struct ComponentType;
template <class C>
class TypeBuilder;

// How a field's value is read from and written to JSON (engine/scene/types.h).
// Specialise for new types; read() returns an error text, empty on success.
template <class T, class Enable = void>
struct Codec;

// A template (a prepared object tree in data/templates) named by a field.
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

// The current world (the game's, or a test's).
World& world();

}  // namespace eng
