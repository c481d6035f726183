// A reflected value: owns a copy of its object (small objects inline, others
// on the heap) or views an object elsewhere, writable or read-only.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/meta_node.h"

namespace qor::ecs {

namespace meta_detail {
template <typename T>
struct IsInPlaceType : std::false_type {};
template <typename T>
struct IsInPlaceType<std::in_place_type_t<T>> : std::true_type {};
}  // namespace meta_detail

class MetaTypeHandle;
class MetaSequenceView;
class MetaAssociativeView;

class MetaAny {
 public:
  enum class Policy : std::uint8_t { Empty, Owner, Ref, ConstRef };

  MetaAny() noexcept = default;

  // An owning copy of `value`.
  template <typename T, typename D = std::decay_t<T>>
    requires(!std::is_same_v<D, MetaAny> && !std::is_array_v<std::remove_cvref_t<T>> && !std::is_void_v<D> &&
             !meta_detail::IsInPlaceType<D>::value)
  MetaAny(T&& value) {
    emplace<D>(std::forward<T>(value));
  }

  // An owning value constructed in place from `args`.
  template <typename T, typename... Args>
  explicit MetaAny(std::in_place_type_t<T>, Args&&... args) {
    emplace<T>(std::forward<Args>(args)...);
  }

  // The valid value of type void, returned by functions without a result.
  static MetaAny makeVoid();

  // A writable view of `object` (read-only when `T` is const).
  template <typename T>
  static MetaAny ref(T& object) {
    MetaAny any;
    any.node_ = meta_detail::nodeFor<std::remove_cv_t<T>>();
    any.object_ = const_cast<std::remove_cv_t<T>*>(std::addressof(object));
    any.policy_ = std::is_const_v<T> ? Policy::ConstRef : Policy::Ref;
    return any;
  }
  template <typename T>
  static MetaAny constRef(const T& object) {
    return ref(object);
  }

  // Copies always own their object; a type that cannot be copied gives an
  // empty value.
  MetaAny(const MetaAny& other);
  MetaAny(MetaAny&& other) noexcept;
  MetaAny& operator=(const MetaAny& other);
  MetaAny& operator=(MetaAny&& other) noexcept;
  ~MetaAny() { reset(); }

  void reset() noexcept;

  bool isValid() const { return node_ != nullptr; }
  explicit operator bool() const { return isValid(); }
  Policy policy() const { return policy_; }
  bool isOwner() const { return policy_ == Policy::Owner; }
  bool isConstRef() const { return policy_ == Policy::ConstRef; }

  // The type held, an empty handle for an empty value.
  MetaTypeHandle type() const;

  // The object's address; `data()` is nullptr for a read-only view.
  const void* data() const { return object_; }
  void* data() { return policy_ == Policy::ConstRef ? nullptr : object_; }

  // A view of the same object: writable unless this is read-only or const.
  MetaAny asRef();
  MetaAny asRef() const;

  // The object as `T` (exact type or a registered base), or nullptr. A
  // writable pointer is refused for a read-only view.
  template <typename T>
  const T* tryCast() const {
    using D = std::remove_cv_t<T>;
    if (!node_ || !object_) return nullptr;
    auto* target = meta_detail::nodeFor<D>();
    if (node_ == target) return static_cast<const D*>(object_);
    return static_cast<const D*>(meta_detail::castToBase(node_, object_, target));
  }
  template <typename T>
  T* tryCast() {
    if constexpr (std::is_const_v<T>) {
      return std::as_const(*this).template tryCast<std::remove_const_t<T>>();
    } else {
      if (policy_ == Policy::ConstRef) return nullptr;
      return const_cast<T*>(std::as_const(*this).template tryCast<T>());
    }
  }

  // The object as `T`: `cast<X>()` gives a copy, `cast<const X&>()` a
  // reference and `cast<X&>()` a writable reference (refused for read-only
  // views). Aborts when the value is not an X (a broken invariant).
  template <typename T>
  decltype(auto) cast() const {
    static_assert(!std::is_lvalue_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>,
                  "a writable reference needs a non-const value");
    using D = std::remove_cvref_t<T>;
    const D* p = tryCast<D>();
    if (!p) failCast(meta_detail::nodeFor<D>());
    if constexpr (std::is_reference_v<T>) {
      return static_cast<const D&>(*p);
    } else {
      return D(*p);
    }
  }
  template <typename T>
  decltype(auto) cast() {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>) {
      D* p = tryCast<D>();
      if (!p) failCast(meta_detail::nodeFor<D>());
      return static_cast<D&>(*p);
    } else {
      return std::as_const(*this).template cast<T>();
    }
  }

  // A value of `target`: a read-only view when this holds `target` or a type
  // derived from it; otherwise an owning value made by a registered
  // conversion or an arithmetic or enumeration conversion; empty when none
  // applies.
  MetaAny convertTo(const MetaTypeHandle& target) const;
  MetaAny convertTo(meta_detail::TypeNode* target) const;

  // Makes this hold (or view) a `T` when it can be converted; false otherwise.
  template <typename T>
  bool allowCast() {
    using D = std::remove_cv_t<T>;
    if (std::is_const_v<T> ? tryCast<const D>() != nullptr : tryCast<D>() != nullptr) return true;
    if (!std::is_const_v<T> && policy_ == Policy::ConstRef && tryCast<const D>() != nullptr) return false;
    MetaAny converted = convertTo(meta_detail::nodeFor<D>());
    if (!converted || !converted.isOwner()) return false;
    *this = std::move(converted);
    return true;
  }

  // Views of sequence and associative containers; invalid for other types.
  MetaSequenceView asSequence();
  MetaSequenceView asSequence() const;
  MetaAssociativeView asAssociative();
  MetaAssociativeView asAssociative() const;

  // Equal when both hold the same type and its equality operator says so;
  // a type without one is equal only to a view of the same object. Two
  // empty values are equal.
  friend bool operator==(const MetaAny& lhs, const MetaAny& rhs);

  meta_detail::TypeNode* node() const { return node_; }

  // An owning value of `node`'s type built by `construct(buffer)`, which
  // returns the object's address or nullptr when construction fails.
  template <typename Construct>
  static MetaAny build(meta_detail::TypeNode* node, Construct&& construct) {
    MetaAny any;
    void* object = construct(static_cast<void*>(any.buffer_));
    if (!object) return any;
    any.node_ = node;
    any.object_ = object;
    any.policy_ = Policy::Owner;
    return any;
  }

 private:
  template <typename T, typename... Args>
  void emplace(Args&&... args);
  [[noreturn]] void failCast(meta_detail::TypeNode* target) const;

  alignas(meta_detail::kInlineAlign) std::byte buffer_[meta_detail::kInlineSize];
  meta_detail::TypeNode* node_ = nullptr;
  void* object_ = nullptr;
  Policy policy_ = Policy::Empty;
};

namespace meta_detail {

template <typename T>
inline constexpr bool kStoreInline = sizeof(T) <= kInlineSize && alignof(T) <= kInlineAlign &&
                                     std::is_nothrow_move_constructible_v<T>;

template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Whether `a == b` compiles and is meaningful, looking into the elements of
// containers and pairs, whose operators compile for any element type.
template <typename T>
constexpr bool hasEquality() {
  if constexpr (!std::equality_comparable<T>) {
    return false;
  } else if constexpr (IsPair<T>::value) {
    return hasEquality<std::remove_cv_t<typename T::first_type>>() &&
           hasEquality<std::remove_cv_t<typename T::second_type>>();
  } else if constexpr (requires { typename T::value_type; typename T::iterator; }) {
    using V = std::remove_cv_t<typename T::value_type>;
    if constexpr (std::is_same_v<V, T>) {
      return true;
    } else {
      return hasEquality<V>();
    }
  } else {
    return true;
  }
}

// The standard containers are recognised by their members, so that this
// header needs none of their headers.
// A sequence: vector, deque, list, array. Strings (which have character
// traits), views (which have an element type) and forward lists (which have
// no size) are not.
template <typename T>
concept SequenceContainer = requires(T& c) {
  typename T::value_type;
  typename T::iterator;
  typename T::size_type;
  c.size();
  c.begin();
  c.front();
  c.back();
} && !requires { typename T::key_type; } && !requires { typename T::traits_type; } &&
                            !requires { typename T::element_type; };

// An associative container: the ordered and unordered maps and sets, with
// or without repeated keys.
template <typename T>
concept AssociativeContainer = requires(T& c, const typename T::key_type& key) {
  typename T::value_type;
  typename T::iterator;
  c.size();
  c.begin();
  c.end();
  c.find(key);
};

template <typename V>
void storeNumber(V v, Number& n) {
  if constexpr (std::is_same_v<V, bool>) {
    n.kind = NumberKind::Bool;
    n.u = v ? 1 : 0;
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    n.kind = NumberKind::Signed;
    n.i = v;
  } else if constexpr (std::is_integral_v<V>) {
    n.kind = NumberKind::Unsigned;
    n.u = v;
  } else {
    n.kind = NumberKind::Floating;
    n.f = v;
  }
}

// Converts like a C++ conversion would, refusing what would be undefined:
// a floating value that is not a number or lies outside an integer target.
template <typename V>
bool loadNumber(const Number& n, V& out) {
  if constexpr (std::is_same_v<V, bool>) {
    switch (n.kind) {
      case NumberKind::Signed: out = n.i != 0; break;
      case NumberKind::Floating: out = n.f != 0; break;
      default: out = n.u != 0; break;
    }
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    switch (n.kind) {
      case NumberKind::Signed: out = static_cast<V>(n.i); return true;
      case NumberKind::Floating: {
        if (std::isnan(n.f)) return false;
        long double truncated = std::trunc(n.f);
        if (truncated < static_cast<long double>(std::numeric_limits<V>::min()) ||
            truncated > static_cast<long double>(std::numeric_limits<V>::max()))
          return false;
        out = static_cast<V>(truncated);
        return true;
      }
      default: out = static_cast<V>(n.u); return true;
    }
  } else {
    switch (n.kind) {
      case NumberKind::Signed: out = static_cast<V>(n.i); break;
      case NumberKind::Floating: out = static_cast<V>(n.f); break;
      default: out = static_cast<V>(n.u); break;
    }
    return true;
  }
}

// An integer that fits `U` exactly, as an enumeration's underlying value.
template <typename U>
bool loadExactInteger(const Number& n, U& out) {
  switch (n.kind) {
    case NumberKind::Signed:
      if (!std::in_range<U>(n.i)) return false;
      out = static_cast<U>(n.i);
      return true;
    case NumberKind::Floating: {
      if (std::isnan(n.f) || std::trunc(n.f) != n.f) return false;
      if (n.f < static_cast<long double>(std::numeric_limits<U>::min()) ||
          n.f > static_cast<long double>(std::numeric_limits<U>::max()))
        return false;
      out = static_cast<U>(n.f);
      return true;
    }
    default:
      if (!std::in_range<U>(n.u)) return false;
      out = static_cast<U>(n.u);
      return true;
  }
}

template <typename T>
struct ValueFunctions {
  static void release(void* object) {
    if constexpr (kStoreInline<T>) {
      static_cast<T*>(object)->~T();
    } else {
      delete static_cast<T*>(object);
    }
  }
  static void* copy(void* buffer, const void* source) {
    if constexpr (kStoreInline<T>) {
      return ::new (buffer) T(*static_cast<const T*>(source));
    } else {
      return new T(*static_cast<const T*>(source));
    }
  }
  static void* move(void* buffer, void* source) { return ::new (buffer) T(std::move(*static_cast<T*>(source))); }
  static void* create(void* buffer) {
    if constexpr (kStoreInline<T>) {
      return ::new (buffer) T();
    } else {
      return new T();
    }
  }
  static bool equal(const void* lhs, const void* rhs) {
    return static_cast<bool>(*static_cast<const T*>(lhs) == *static_cast<const T*>(rhs));
  }
  static bool toNumber(const void* object, Number& n) {
    if constexpr (std::is_enum_v<T>) {
      storeNumber(static_cast<std::underlying_type_t<T>>(*static_cast<const T*>(object)), n);
    } else {
      storeNumber(*static_cast<const T*>(object), n);
    }
    return true;
  }
  static bool fromNumber(void* buffer, const Number& n) {
    if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> value{};
      if (!loadExactInteger(n, value)) return false;
      ::new (buffer) T(static_cast<T>(value));
    } else {
      T value{};
      if (!loadNumber(n, value)) return false;
      ::new (buffer) T(value);
    }
    return true;
  }
};

template <typename T>
struct SequenceFunctions {
  static std::size_t size(const void* container) { return static_cast<const T*>(container)->size(); }
  static MetaAny at(void* container, bool readOnly, std::size_t index) {
    auto& c = *static_cast<T*>(container);
    if (index >= c.size()) return {};
    auto it = std::next(c.begin(), static_cast<std::ptrdiff_t>(index));
    if constexpr (std::is_same_v<typename T::value_type, bool> && !std::is_lvalue_reference_v<decltype(*it)>) {
      return MetaAny(static_cast<bool>(*it));
    } else {
      return readOnly ? MetaAny::constRef(*it) : MetaAny::ref(*it);
    }
  }
  static constexpr SequenceOps ops{&nodeFor<std::remove_cv_t<typename T::value_type>>, &size, &at};
};

template <typename T>
struct AssociativeFunctions {
  static constexpr bool kKeyOnly = !requires { typename T::mapped_type; };
  using Key = std::remove_cv_t<typename T::key_type>;

  static std::size_t size(const void* container) { return static_cast<const T*>(container)->size(); }
  static void forEach(void* container, bool readOnly, void* context, void (*visit)(void*, MetaAny&&, MetaAny&&)) {
    auto& c = *static_cast<T*>(container);
    for (auto& entry : c) {
      if constexpr (kKeyOnly) {
        visit(context, MetaAny::constRef(entry), MetaAny());
      } else {
        visit(context, MetaAny::constRef(entry.first),
              readOnly ? MetaAny::constRef(entry.second) : MetaAny::ref(entry.second));
      }
    }
  }
  static MetaAny find(void* container, bool readOnly, const MetaAny& key) {
    auto& c = *static_cast<T*>(container);
    const Key* k = key.tryCast<Key>();
    MetaAny converted;
    if (!k) {
      converted = key.convertTo(nodeFor<Key>());
      k = std::as_const(converted).template tryCast<Key>();
      if (!k) return {};
    }
    auto it = c.find(*k);
    if (it == c.end()) return {};
    if constexpr (kKeyOnly) {
      return MetaAny::constRef(*it);
    } else {
      return readOnly ? MetaAny::constRef(it->second) : MetaAny::ref(it->second);
    }
  }
  static TypeNode* mapped() {
    if constexpr (kKeyOnly) {
      return nullptr;
    } else {
      return nodeFor<std::remove_cv_t<typename T::mapped_type>>();
    }
  }
  static constexpr AssociativeOps ops{&nodeFor<Key>, kKeyOnly ? nullptr : &mapped, &size, &forEach, &find};
};

// Evaluated while compiling (nodeFor keeps it as a constant), so that no
// type's unit carries code that fills it in, nor its name's parsing.
template <typename T>
constexpr TypeNodeInit makeNodeInit() {
  TypeNodeInit init;
  init.name = typeName<T>();
  TypeTraits& t = init.traits;
  t.isVoid = std::is_void_v<T>;
  t.isArithmetic = std::is_arithmetic_v<T>;
  t.isIntegral = std::is_integral_v<T>;
  t.isSigned = std::is_signed_v<T>;
  t.isEnum = std::is_enum_v<T>;
  t.isClass = std::is_class_v<T>;
  t.isArray = std::is_array_v<T>;
  t.isPointer = std::is_pointer_v<T>;
  if constexpr (!std::is_void_v<T> && !std::is_function_v<T>) {
    t.size = sizeof(T);
  }
  if constexpr (std::is_object_v<T> && !std::is_array_v<T> && std::is_destructible_v<T>) {
    ValueOps& ops = init.ops;
    using F = ValueFunctions<T>;
    ops.storeInline = kStoreInline<T>;
    ops.release = &F::release;
    if constexpr (std::is_copy_constructible_v<T>) ops.copy = &F::copy;
    if constexpr (kStoreInline<T>) ops.move = &F::move;
    if constexpr (std::is_default_constructible_v<T>) ops.create = &F::create;
    if constexpr (hasEquality<T>()) ops.equal = &F::equal;
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      ops.toNumber = &F::toNumber;
      ops.fromNumber = &F::fromNumber;
    }
    if constexpr (SequenceContainer<T>) ops.sequence = &SequenceFunctions<T>::ops;
    if constexpr (AssociativeContainer<T>) ops.associative = &AssociativeFunctions<T>::ops;
  }
  if constexpr (std::is_enum_v<T>) {
    init.underlying = &nodeFor<std::underlying_type_t<T>>;
  }
  return init;
}

template <typename T>
TypeNode* nodeFor() {
  static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "nodes are kept for unqualified types");
  static constexpr TypeNodeInit kInit = makeNodeInit<T>();
  static TypeNode* const node = internNode(kInit);
  return node;
}

}  // namespace meta_detail

template <typename T, typename... Args>
void MetaAny::emplace(Args&&... args) {
  using D = std::remove_cv_t<T>;
  void* object;
  if constexpr (meta_detail::kStoreInline<D>) {
    object = ::new (static_cast<void*>(buffer_)) D(std::forward<Args>(args)...);
  } else {
    object = new D(std::forward<Args>(args)...);
  }
  node_ = meta_detail::nodeFor<D>();
  object_ = object;
  policy_ = Policy::Owner;
}

// A view of a sequence container (std::vector, std::array, std::deque, std::list).
class MetaSequenceView {
 public:
  MetaSequenceView() = default;
  MetaSequenceView(const meta_detail::SequenceOps* ops, void* container, bool readOnly)
      : ops_(ops), container_(container), readOnly_(readOnly) {}

  explicit operator bool() const { return ops_ != nullptr; }
  std::size_t size() const { return ops_ ? ops_->size(container_) : 0; }
  MetaTypeHandle valueType() const;
  // A view of element `index`, or an empty value past the end.
  MetaAny at(std::size_t index) const { return ops_ ? ops_->at(container_, readOnly_, index) : MetaAny(); }

 private:
  const meta_detail::SequenceOps* ops_ = nullptr;
  void* container_ = nullptr;
  bool readOnly_ = true;
};

// A view of an associative container (maps and sets, ordered or not).
class MetaAssociativeView {
 public:
  MetaAssociativeView() = default;
  MetaAssociativeView(const meta_detail::AssociativeOps* ops, void* container, bool readOnly)
      : ops_(ops), container_(container), readOnly_(readOnly) {}

  explicit operator bool() const { return ops_ != nullptr; }
  bool isKeyOnly() const { return ops_ && ops_->mappedType == nullptr; }
  std::size_t size() const { return ops_ ? ops_->size(container_) : 0; }
  MetaTypeHandle keyType() const;
  MetaTypeHandle mappedType() const;
  // Each entry as a read-only view of the key and a view of the mapped value
  // (an empty value for sets), in the container's order.
  std::vector<std::pair<MetaAny, MetaAny>> entries() const;
  // The mapped value (for sets: the element) of `key`, or an empty value.
  MetaAny find(const MetaAny& key) const { return ops_ ? ops_->find(container_, readOnly_, key) : MetaAny(); }

 private:
  const meta_detail::AssociativeOps* ops_ = nullptr;
  void* container_ = nullptr;
  bool readOnly_ = true;
};

}  // namespace qor::ecs
