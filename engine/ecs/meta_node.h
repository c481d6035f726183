// Internal records of the reflection context: one type node per C++ type and
// the shared entries (data members, functions, constructors, conversions)
// registered on it. Code outside the meta headers uses the handles of
// meta_handles.h instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ecs/meta_hash.h"

namespace qor::ecs {

class MetaAny;
// Custom data attached to a type, a data member or a function.
using MetaCustom = std::unordered_map<std::string, MetaAny>;

namespace meta_detail {

struct TypeNode;
struct DataNode;
struct FuncNode;
struct CtorNode;
struct ConvNode;

using NodeGetter = TypeNode* (*)();

inline constexpr std::size_t kInlineSize = 32;
inline constexpr std::size_t kInlineAlign = 16;

// An arithmetic or enumeration value in a form every such type converts from.
enum class NumberKind : std::uint8_t { Bool, Signed, Unsigned, Floating };
struct Number {
  NumberKind kind = NumberKind::Signed;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  long double f = 0;
};

struct SequenceOps {
  NodeGetter valueType;
  std::size_t (*size)(const void* container);
  // A view of element `index` (read-only when `readOnly`), or empty past the end.
  MetaAny (*at)(void* container, bool readOnly, std::size_t index);
};

struct AssociativeOps {
  NodeGetter keyType;
  NodeGetter mappedType;  // nullptr for key-only containers (sets)
  std::size_t (*size)(const void* container);
  // Calls `visit` with a read-only view of each key and a view of its mapped
  // value (empty for sets), in the container's order.
  void (*forEach)(void* container, bool readOnly, void* context, void (*visit)(void*, MetaAny&&, MetaAny&&));
  MetaAny (*find)(void* container, bool readOnly, const MetaAny& key);
};

// What a type can do with a value of it, independent of registration.
struct ValueOps {
  bool storeInline = false;
  void (*release)(void* object) = nullptr;                  // destroys in place or deletes
  void* (*copy)(void* buffer, const void* source) = nullptr;  // nullptr: not copyable
  void* (*move)(void* buffer, void* source) = nullptr;      // inline types only
  void* (*create)(void* buffer) = nullptr;                  // nullptr: no default construction
  bool (*equal)(const void*, const void*) = nullptr;        // nullptr: no equality operator
  bool (*toNumber)(const void*, Number&) = nullptr;         // arithmetic and enumerations
  bool (*fromNumber)(void* buffer, const Number&) = nullptr;  // constructs in `buffer`; false when out of range
  const SequenceOps* sequence = nullptr;
  const AssociativeOps* associative = nullptr;
};

struct TypeTraits {
  bool isVoid = false;
  bool isArithmetic = false;
  bool isIntegral = false;
  bool isSigned = false;
  bool isEnum = false;
  bool isClass = false;
  bool isArray = false;
  bool isPointer = false;
  std::size_t size = 0;
};

struct BaseEntry {
  TypeNode* type;
  void* (*cast)(void*);
};

struct TypeNodeInit {
  std::string_view name;
  TypeTraits traits;
  ValueOps ops;
  NodeGetter underlying = nullptr;  // enumerations: the underlying integer type
};

struct TypeNode {
  explicit TypeNode(const TypeNodeInit& init)
      : name(init.name), defaultId(hashName(init.name)), traits(init.traits), ops(init.ops),
        underlying(init.underlying), id(defaultId) {}

  const std::string_view name;
  const IdType defaultId;
  const TypeTraits traits;
  const ValueOps ops;
  const NodeGetter underlying;

  // Registration state, guarded by the context's lock.
  std::atomic<IdType> id;
  bool registered = false;
  std::vector<std::shared_ptr<const DataNode>> data;
  std::vector<std::shared_ptr<const FuncNode>> funcs;
  std::vector<std::shared_ptr<const CtorNode>> ctors;
  std::vector<std::shared_ptr<const ConvNode>> convs;
  std::vector<BaseEntry> bases;
  std::shared_ptr<const MetaCustom> custom;
};

// The node of a type, created on first use and kept for the life of the process.
TypeNode* internNode(const TypeNodeInit& init);
template <typename T>
TypeNode* nodeFor();

// The address of the `target` sub-object of the object at `object` of type
// `from`, following registered bases depth first; nullptr when `target` is
// not among them.
void* castToBase(TypeNode* from, void* object, TypeNode* target);

// True when `number` may become a value of the enumeration `target`: it must
// fit the underlying type and, when the enumeration has registered values,
// equal one of them.
bool enumAccepts(TypeNode* target, const Number& number);

}  // namespace meta_detail
}  // namespace qor::ecs
