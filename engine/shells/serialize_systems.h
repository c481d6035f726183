// The scene serializer the engine registers. Owed by the scene serialisation
// area: until it is built the serializer reads and writes nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/shells/shell.h"

namespace qor::serialize {

// The key under which the scene serializer is registered.
class ISerializer : public core::Service<ISerializer> {};

}  // namespace qor::serialize

namespace qor::editor {

class SceneSerializer final : public serialize::ISerializer, public shells::Shell {};

}  // namespace qor::editor
