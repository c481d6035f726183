// Registration of a type with the reflection context:
//
//   meta<Point>()
//       .type("geo/Point")
//       .data<&Point::x>("x").custom({{"name", std::string("x")}})
//       .dataRef<&Point::x>("x#byRef")
//       .func<&Point::origin>("origin");
//
// Each entry (data member, function) is published together with the custom
// data given right after it, when the next entry starts or the factory goes
// away. An entry registered again under an identifier the type already has
// replaces the old one in place, so that repeated registration leaves one
// entry per identifier in the first registration's order.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/meta_handles.h"

namespace qor::ecs {

namespace meta_detail {

void markRegistered(TypeNode* node);
void setTypeId(TypeNode* node, IdType id);
void setTypeCustom(TypeNode* node, MetaCustom custom);
void publishData(TypeNode* node, std::shared_ptr<const DataNode> data);
void publishFunc(TypeNode* node, std::shared_ptr<const FuncNode> func);
void publishCtor(TypeNode* node, std::shared_ptr<const CtorNode> ctor);
void publishConv(TypeNode* node, std::shared_ptr<const ConvNode> conv);
void publishBase(TypeNode* node, BaseEntry base);

template <typename F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <typename R, typename... A>
struct CallableTraits<R(A...)> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (*)(A...)> {};

// Binds one argument to a parameter of type P: directly when the argument
// holds the type (or a derived type), otherwise through a conversion. A
// parameter taken by non-const reference refuses read-only views and
// conversions.
template <typename P>
struct ArgBinder {
  using D = std::remove_cvref_t<P>;
  static constexpr bool kMutableRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
  static constexpr bool kByValue = !std::is_reference_v<P> || std::is_rvalue_reference_v<P>;

  // Only a by-value parameter keeps a copy: a reference parameter may name
  // a type that cannot be held by value, such as an abstract class.
  struct NoCopy {};
  using Copy = std::conditional_t<kByValue, std::optional<D>, NoCopy>;

  MetaAny* any = nullptr;
  D* mutablePtr = nullptr;
  const D* constPtr = nullptr;
  MetaAny converted;
  [[no_unique_address]] Copy copy;

  bool bind(MetaAny& arg) {
    if constexpr (std::is_same_v<D, MetaAny>) {
      any = &arg;
      return true;
    } else if constexpr (kMutableRef) {
      mutablePtr = arg.tryCast<D>();
      return mutablePtr != nullptr;
    } else {
      constPtr = std::as_const(arg).template tryCast<D>();
      if (!constPtr) {
        converted = arg.convertTo(nodeFor<D>());
        constPtr = std::as_const(converted).template tryCast<D>();
      }
      if (!constPtr) return false;
      if constexpr (kByValue) copy.emplace(*constPtr);
      return true;
    }
  }

  decltype(auto) get() {
    if constexpr (std::is_same_v<D, MetaAny>) {
      if constexpr (std::is_lvalue_reference_v<P>) {
        return static_cast<P>(*any);
      } else {
        return std::move(*any);
      }
    } else if constexpr (kMutableRef) {
      return static_cast<P>(*mutablePtr);
    } else if constexpr (kByValue) {
      return std::move(*copy);
    } else {
      return static_cast<P>(*constPtr);
    }
  }
};

template <typename R, typename ArgsTuple>
struct Invoker;
template <typename R, typename... Args>
struct Invoker<R, std::tuple<Args...>> {
  template <typename F>
  static MetaAny call(F& fn, std::span<MetaAny> args) {
    if (args.size() != sizeof...(Args)) return {};
    return callWith(fn, args, std::index_sequence_for<Args...>{});
  }

  static std::vector<TypeNode*> argNodes() { return {nodeFor<std::remove_cvref_t<Args>>()...}; }

 private:
  template <typename F, std::size_t... I>
  static MetaAny callWith(F& fn, [[maybe_unused]] std::span<MetaAny> args, std::index_sequence<I...>) {
    std::tuple<ArgBinder<Args>...> binders;
    if (!(std::get<I>(binders).bind(args[I]) && ...)) return {};
    if constexpr (std::is_void_v<R>) {
      std::invoke(fn, std::get<I>(binders).get()...);
      return MetaAny::makeVoid();
    } else {
      return MetaAny(std::invoke(fn, std::get<I>(binders).get()...));
    }
  }
};

template <typename R>
TypeNode* returnNode() {
  if constexpr (std::is_void_v<R>) {
    return nodeFor<void>();
  } else {
    return nodeFor<std::remove_cvref_t<R>>();
  }
}

// Passes `value` converted to V to `sink`; false when it does not convert.
template <typename V, typename Sink>
bool withConverted(const MetaAny& value, Sink&& sink) {
  if (const V* p = value.tryCast<V>()) {
    sink(*p);
    return true;
  }
  MetaAny converted = value.convertTo(nodeFor<V>());
  if (const V* p = std::as_const(converted).template tryCast<V>()) {
    sink(*p);
    return true;
  }
  return false;
}

// Assigns `value` converted to V to `target`; false when it does not
// convert. The setters of every member of type V share this one instance,
// where a sink of their own made each member instantiate the conversion.
template <typename V>
bool assignConverted(V& target, const MetaAny& value) {
  return withConverted<V>(value, [&target](const V& v) { target = v; });
}

// The entry of a static function. Kept apart from MetaFactory so that every
// type that registers functions of one signature (function pointers of one
// type) shares one instantiation of the binding code.
template <typename Fn>
std::shared_ptr<FuncNode> makeStaticFunc(IdType id, Fn fn) {
  using Traits = CallableTraits<Fn>;
  using Call = Invoker<typename Traits::Return, typename Traits::Args>;
  auto node = std::make_shared<FuncNode>();
  node->id = id;
  node->returnType = returnNode<typename Traits::Return>();
  node->args = Call::argNodes();
  node->isStatic = true;
  node->invoke = [fn = std::move(fn)](MetaAny&, std::span<MetaAny> args) mutable { return Call::call(fn, args); };
  return node;
}

// The entry of a static function given at compile time. Its caller is a
// plain function, so every such entry shares one std::function
// instantiation; the node is made out of line.
std::shared_ptr<FuncNode> makeFuncNode(IdType id, TypeNode* returnType, std::vector<TypeNode*> args,
                                       MetaAny (*invoke)(MetaAny& instance, std::span<MetaAny> args));
template <auto Fn>
MetaAny callStaticFunc(MetaAny&, std::span<MetaAny> args) {
  using Traits = CallableTraits<decltype(Fn)>;
  auto fn = Fn;
  return Invoker<typename Traits::Return, typename Traits::Args>::call(fn, args);
}
template <auto Fn>
std::shared_ptr<FuncNode> makeStaticFuncOf(IdType id) {
  using Traits = CallableTraits<decltype(Fn)>;
  using Call = Invoker<typename Traits::Return, typename Traits::Args>;
  return makeFuncNode(id, returnNode<typename Traits::Return>(), Call::argNodes(), &callStaticFunc<Fn>);
}

// The entry of a data member read through `get` and written through `set`
// (null: read-only). Made out of line, so that a member's registration
// instantiates only its accessors.
using DataGetter = MetaAny (*)(MetaAny& instance);
using DataSetter = bool (*)(MetaAny& instance, const MetaAny& value);
std::shared_ptr<DataNode> makeDataNode(IdType id, TypeNode* type, bool isConst, DataGetter get, DataSetter set);

// The accessors of one data member (MetaFactory::MemberEntry): its type,
// whether it is const, its getters by copy and by view and its setter (null
// when it cannot be assigned). A registration hands them on as one constant
// table, so that a member's entry costs its caller one call.
struct MemberAccessors {
  NodeGetter type;
  bool isConst;
  DataGetter copy;
  DataGetter view;
  DataSetter set;
};

template <typename M>
struct MemberPointerTraits;
template <typename C, typename M>
struct MemberPointerTraits<M C::*> {
  using Class = C;
  using Member = M;
};

// The half of a factory that does not depend on the registered type: the
// entry waiting for its custom data and its publication. Compiled once
// (meta_factory.cpp), so that a registered type instantiates only what
// needs the type itself; the registration helpers of other areas add
// entries through it directly.
class FactoryCore {
 public:
  // Lists the type as registered.
  explicit FactoryCore(TypeNode* node);
  // Publishes the pending entry.
  ~FactoryCore();
  FactoryCore(const FactoryCore&) = delete;
  FactoryCore& operator=(const FactoryCore&) = delete;

  TypeNode* node() const { return node_; }
  void setId(IdType id);
  void setCustom(MetaCustom map);
  // The values the pending data member keeps (nothing without one).
  void setRange(MetaRange range);
  // Publishes the pending entry (if any); the entries that take no custom
  // data (bases, conversions, constructors) call it before they publish.
  void flush();
  void stage(std::shared_ptr<DataNode> node);
  void stage(std::shared_ptr<FuncNode> node);
  void addData(IdType id, TypeNode* type, bool isConst, DataGetter get, DataSetter set);
  // A static constant entry of type `type`: reading gives `value` whatever
  // the instance, writing always fails.
  void addConstant(IdType id, TypeNode* type, MetaAny value);
  // A static function from a callable; instantiated once per callable type,
  // whichever type registers it.
  template <typename Fn>
  void addFunc(IdType id, Fn fn) {
    stage(makeStaticFunc<Fn>(id, std::move(fn)));
  }
  // A conversion entry to `target`.
  void addConv(TypeNode* target, MetaAny (*convert)(const void* object));
  // A constructor entry taking `args`, made by `invoke`.
  void addCtor(std::vector<TypeNode*> args, MetaAny (*invoke)(std::span<MetaAny> args));
  // A static function whose caller binds its arguments itself (an entry of
  // makeFuncNode's form).
  void addFuncEntry(IdType id, TypeNode* returnType, std::vector<TypeNode*> args,
                    MetaAny (*invoke)(MetaAny& instance, std::span<MetaAny> args));

 private:
  TypeNode* node_;
  std::shared_ptr<DataNode> pendingData_;
  std::shared_ptr<FuncNode> pendingFunc_;
};

}  // namespace meta_detail

template <typename T>
class MetaFactory {
 public:
  MetaFactory() : core_(meta_detail::nodeFor<T>()) {}
  MetaFactory(const MetaFactory&) = delete;
  MetaFactory& operator=(const MetaFactory&) = delete;

  // Sets the identifier under which the type resolves; the previous one no
  // longer resolves to it.
  MetaFactory& type(MetaId id) {
    core_.setId(id.value);
    return *this;
  }

  // Records `B` as a base of T with the cast from T to B.
  template <typename B>
  MetaFactory& base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
    core_.flush();
    meta_detail::publishBase(core_.node(), meta_detail::BaseEntry{meta_detail::nodeFor<B>(), [](void* object) -> void* {
                                                              return static_cast<B*>(static_cast<T*>(object));
                                                            }});
    return *this;
  }

  // A conversion from T to `To` by static_cast, or by `fn(const T&)`.
  template <typename To>
  MetaFactory& conv() {
    return conv<To>([](const T& value) { return static_cast<To>(value); });
  }
  template <typename To, typename Fn>
  MetaFactory& conv(Fn fn) {
    core_.flush();
    auto node = std::make_shared<meta_detail::ConvNode>();
    node->target = meta_detail::nodeFor<To>();
    node->convert = [fn = std::move(fn)](const void* object) -> MetaAny {
      return MetaAny(static_cast<To>(fn(*static_cast<const T*>(object))));
    };
    meta_detail::publishConv(core_.node(), std::move(node));
    return *this;
  }

  // A constructor T(Args...), or one made by a callable that returns a T or
  // a MetaAny (an empty MetaAny refuses the arguments).
  template <typename... Args>
  MetaFactory& ctor() {
    core_.flush();
    if constexpr (sizeof...(Args) == 0) {
      core_.addCtor({}, &constructDefault);
    } else {
      core_.addCtor(meta_detail::Invoker<T, std::tuple<Args...>>::argNodes(), &construct<Args...>);
    }
    return *this;
  }
  template <typename Fn>
  MetaFactory& ctor(Fn fn) {
    core_.flush();
    using Traits = meta_detail::CallableTraits<std::decay_t<Fn>>;
    using Call = meta_detail::Invoker<typename Traits::Return, typename Traits::Args>;
    auto node = std::make_shared<meta_detail::CtorNode>();
    node->args = Call::argNodes();
    node->invoke = [fn = std::move(fn)](std::span<MetaAny> args) mutable { return Call::call(fn, args); };
    meta_detail::publishCtor(core_.node(), std::move(node));
    return *this;
  }

  // A data member read by copy and written with conversion of the value.
  template <auto Member>
  MetaFactory& data(MetaId id) {
    return dataEntry(id, MemberEntry<Member>::kType(), MemberEntry<Member>::kConst, MemberEntry<Member>::kCopy,
                     MemberEntry<Member>::kSet);
  }

  // A data member read as a view into the instance (read-only when the
  // instance is), written like `data`.
  template <auto Member>
  MetaFactory& dataRef(MetaId id) {
    return dataEntry(id, MemberEntry<Member>::kType(), MemberEntry<Member>::kConst, MemberEntry<Member>::kView,
                     MemberEntry<Member>::kSet);
  }

  // The accessors of a data member: its type, whether it is const, its
  // getters by copy and by view, and its setter (null when it cannot be
  // assigned). Defined at the end of the class, after the accessors it
  // names.
  template <auto Member>
  struct MemberEntry;

  // A data member from its accessors (see MemberEntry).
  MetaFactory& dataEntry(MetaId id, meta_detail::TypeNode* type, bool isConst, meta_detail::DataGetter get,
                         meta_detail::DataSetter set) {
    core_.addData(id.value, type, isConst, get, set);
    return *this;
  }

  // A data member given by a getter `R(const T&)` and a setter
  // `void|bool(T&, V)`; the value is converted to V before the setter runs.
  template <typename Getter, typename Setter>
  MetaFactory& data(MetaId id, Getter getter, Setter setter) {
    using Value = std::remove_cvref_t<std::invoke_result_t<Getter&, const T&>>;
    using SetterArgs = typename meta_detail::CallableTraits<std::decay_t<Setter>>::Args;
    using V = std::remove_cvref_t<std::tuple_element_t<1, SetterArgs>>;
    auto node = std::make_shared<meta_detail::DataNode>();
    node->id = id.value;
    node->type = meta_detail::nodeFor<Value>();
    node->get = [getter = std::move(getter)](MetaAny& instance) mutable -> MetaAny {
      if (const T* object = std::as_const(instance).template tryCast<T>()) return MetaAny(getter(*object));
      return {};
    };
    node->set = [setter = std::move(setter)](MetaAny& instance, const MetaAny& value) mutable -> bool {
      T* object = instance.template tryCast<T>();
      if (!object) return false;
      bool stored = true;
      bool converted = meta_detail::withConverted<V>(value, [&](const V& v) {
        if constexpr (std::is_same_v<std::invoke_result_t<Setter&, T&, const V&>, bool>) {
          stored = setter(*object, v);
        } else {
          setter(*object, v);
        }
      });
      return converted && stored;
    };
    core_.stage(std::move(node));
    return *this;
  }

  // A static constant entry: reading gives `value` whatever the instance,
  // writing always fails.
  template <typename V>
  MetaFactory& constant(MetaId id, V value) {
    core_.addConstant(id.value, meta_detail::nodeFor<std::remove_cvref_t<V>>(), MetaAny(std::move(value)));
    return *this;
  }

  // A static function (the instance is ignored) from a function pointer or
  // a callable; its arguments are bound as `ArgBinder` describes.
  template <auto Fn>
  MetaFactory& func(MetaId id) {
    core_.stage(meta_detail::makeStaticFuncOf<Fn>(id.value));
    return *this;
  }
  template <typename Fn>
  MetaFactory& func(MetaId id, Fn fn) {
    // Handed on by value (Fn is already decayed): a parameter passed on by
    // reference takes a guarded stack slot in the instrumented build, in
    // one such function per registered type and callable.
    core_.addFunc<Fn>(id.value, std::move(fn));
    return *this;
  }

  // Custom data for the entry registered last (data member or function), or
  // for the type when no entry was registered since the factory was opened
  // or since `type`, `base`, `conv` or `ctor`.
  MetaFactory& custom(MetaCustom map) {
    core_.setCustom(std::move(map));
    return *this;
  }

  // The part that does not depend on T.
  meta_detail::FactoryCore& core() { return core_; }

 private:
  // Entry functions are plain functions, not lambdas: a std::function made
  // from a function pointer shares its code with every other entry of the
  // same signature.
  template <auto Member>
  static MetaAny getMemberCopy(MetaAny& instance) {
    if (const T* object = std::as_const(instance).template tryCast<T>()) return MetaAny(object->*Member);
    return {};
  }
  template <auto Member>
  static MetaAny getMemberView(MetaAny& instance) {
    if (T* object = instance.template tryCast<T>()) return MetaAny::ref(object->*Member);
    if (const T* object = std::as_const(instance).template tryCast<T>()) return MetaAny::constRef(object->*Member);
    return {};
  }
  // The constructor without arguments, which nearly every registered type
  // has, without the binding code: refuses any argument.
  static MetaAny constructDefault(std::span<MetaAny> args) {
    if (!args.empty()) return {};
    return MetaAny(T());
  }
  template <typename... Args>
  static MetaAny construct(std::span<MetaAny> args) {
    auto make = [](Args... values) { return T(std::forward<Args>(values)...); };
    using Call = meta_detail::Invoker<T, std::tuple<Args...>>;
    return Call::call(make, args);
  }

  template <auto Member>
  static bool setMember(MetaAny& instance, const MetaAny& value) {
    using M = std::remove_cv_t<typename meta_detail::MemberPointerTraits<decltype(Member)>::Member>;
    T* object = instance.template tryCast<T>();
    if (!object) return false;
    return meta_detail::assignConverted<M>(object->*Member, value);
  }

 public:
  template <auto Member>
  struct MemberEntry {
    using Traits = meta_detail::MemberPointerTraits<decltype(Member)>;
    using M = std::remove_cv_t<typename Traits::Member>;
    static constexpr bool kConst = std::is_const_v<typename Traits::Member>;
    static constexpr meta_detail::NodeGetter kType = &meta_detail::nodeFor<M>;
    static constexpr meta_detail::DataGetter kCopy = &getMemberCopy<Member>;
    static constexpr meta_detail::DataGetter kView = &getMemberView<Member>;
    static constexpr meta_detail::DataSetter kSet = [] {
      if constexpr (!kConst && std::is_copy_assignable_v<M>) {
        return &setMember<Member>;
      } else {
        return static_cast<meta_detail::DataSetter>(nullptr);
      }
    }();
    static constexpr meta_detail::MemberAccessors kAccessors{kType, kConst, kCopy, kView, kSet};
  };

 private:
  meta_detail::FactoryCore core_;
};

// Opens the registration of T. T is listed by the context from then on.
template <typename T>
MetaFactory<T> meta() {
  static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "register unqualified types");
  return MetaFactory<T>();
}

}  // namespace qor::ecs
