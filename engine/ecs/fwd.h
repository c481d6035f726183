// Forward declarations of the entity layer, for headers that only name its
// types (in parameters, pointers and references) and need none of their
// definitions.
#pragma once

#include <cstdint>

namespace qor::ecs {

// The full definition, with the id's parts and the null entity, is in
// entity.h; this declaration alone already makes the type complete.
enum class Entity : std::uint32_t;
using TypeId = std::uint32_t;

class Registry;
class StorageBase;
template <typename T>
class Storage;
class Context;
class Dispatcher;

template <typename>
class Signal;
template <typename>
class Sink;
class Connection;
class ScopedConnection;

class MetaAny;
class MetaTypeHandle;

}  // namespace qor::ecs
