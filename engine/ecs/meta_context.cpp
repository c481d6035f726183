// The process-wide reflection context and the non-template parts of values
// and handles. Registration takes the context's lock exclusively, lookups
// share it; no user code (getters, setters, functions, conversions) runs
// while it is held.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "engine/ecs/meta_factory.h"
#include "engine/utils/abort.h"

namespace qor::ecs {
namespace meta_detail {
namespace {

// Stores the type nodes with what is registered on them, and uses them to copy, convert, compare
// and build values. internNode makes a node, the set and publish functions fill it, and handles
// and conversions look it up. Members, functions, constructors and conversions are shared const
// entries, so a lookup can copy the pointers, drop the lock and only then call them. Nodes are
// held by unique_ptr and not removed here, so bare TypeNode pointers stay good as the list grows.
// The mutex is not recursive: functions named Locked expect it held, and those that take it must
// not be entered with it held.
struct Context {
  std::shared_mutex mutex;
  std::vector<std::unique_ptr<TypeNode>> nodes;  // every node ever made
  std::vector<TypeNode*> registered;             // in order of first registration
};

// Never destroyed: values held in statics may outlive any destruction order.
Context& context() {
  static Context* instance = new Context();
  return *instance;
}

// Replaces the first entry with the same key in its old place, so registering again does not
// change the order in which entries are listed or tried. A reader that already copied the old
// shared_ptr keeps the old entry alive.
template <typename Entry>
void replaceOrAppend(std::vector<std::shared_ptr<const Entry>>& entries, std::shared_ptr<const Entry> entry,
                     auto&& sameKey) {
  for (auto& existing : entries) {
    if (sameKey(*existing, *entry)) {
      existing = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

// Searches the bases depth first and adjusts the pointer one step at a time: for D with base B
// with base A, the B address is computed from the object and the A address from that B. The caller
// must hold the lock.
void* castToBaseLocked(TypeNode* from, void* object, TypeNode* target, int depth) {
  // Registration does not check for cycles among bases, so the depth limit is what ends the
  // recursion.
  if (depth > 64) return nullptr;
  for (const auto& base : from->bases) {
    void* sub = base.cast(object);
    if (base.type == target) return sub;
    if (void* found = castToBaseLocked(base.type, sub, target, depth + 1)) return found;
  }
  return nullptr;
}

// Looks at the type's own entries before its bases, so an entry of a derived type hides one with
// the same id in a base. Among several bases, the one registered first wins, along with everything
// above it.
template <typename Entry>
std::shared_ptr<const Entry> findLocked(TypeNode* node, IdType id,
                                        std::vector<std::shared_ptr<const Entry>> TypeNode::*entries, int depth) {
  if (depth > 64) return nullptr;
  for (const auto& entry : node->*entries) {
    if (entry->id == id) return entry;
  }
  for (const auto& base : node->bases) {
    if (auto found = findLocked(base.type, id, entries, depth + 1)) return found;
  }
  return nullptr;
}

// Compares bases only, not the node itself, so without a cycle a type does not count as derived
// from itself.
bool isDerivedLocked(TypeNode* node, TypeNode* base, int depth) {
  if (depth > 64) return false;
  for (const auto& entry : node->bases) {
    if (entry.type == base || isDerivedLocked(entry.type, base, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// Adds a node on every call without looking for an existing one; that a type has one node rests on
// the function static in nodeFor. The lock is taken exclusively, so a first nodeFor of a type must
// not happen while this thread holds it.
TypeNode* internNode(const TypeNodeInit& init) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  ctx.nodes.push_back(std::make_unique<TypeNode>(init));
  return ctx.nodes.back().get();
}

void markRegistered(TypeNode* node) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  // The flag keeps a type that is registered repeatedly at its first place in the list, once.
  if (!node->registered) {
    node->registered = true;
    ctx.registered.push_back(node);
  }
}

void setTypeId(TypeNode* node, IdType id) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  // Stored through the atomic-style store because MetaTypeHandle::id loads it without the lock.
  node->id.store(id);
}

void setTypeCustom(TypeNode* node, MetaCustom custom) {
  auto shared = std::make_shared<const MetaCustom>(std::move(custom));
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  node->custom = std::move(shared);
}

void publishData(TypeNode* node, std::shared_ptr<const DataNode> data) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  replaceOrAppend(node->data, std::move(data), [](const DataNode& a, const DataNode& b) { return a.id == b.id; });
}

// The node is returned non-const so that the caller can still adjust it, such as its isStatic
// flag, before publishFunc shares it as const.
std::shared_ptr<FuncNode> makeFuncNode(IdType id, TypeNode* returnType, std::vector<TypeNode*> args,
                                       MetaAny (*invoke)(MetaAny& instance, std::span<MetaAny> args)) {
  auto node = std::make_shared<FuncNode>();
  node->id = id;
  node->returnType = returnType;
  node->args = std::move(args);
  node->isStatic = true;
  node->invoke = invoke;
  return node;
}

std::shared_ptr<DataNode> makeDataNode(IdType id, TypeNode* type, bool isConst, DataGetter get, DataSetter set) {
  auto node = std::make_shared<DataNode>();
  node->id = id;
  node->type = type;
  node->isConst = isConst;
  node->get = get;
  // Without a setter the node's own stays as it was made, and MetaDataHandle::set tests it before
  // calling.
  if (set) node->set = set;
  return node;
}

void publishFunc(TypeNode* node, std::shared_ptr<const FuncNode> func) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  replaceOrAppend(node->funcs, std::move(func), [](const FuncNode& a, const FuncNode& b) { return a.id == b.id; });
}

// Constructors are keyed by their exact list of argument types, so several with the same count can
// stand side by side; construct tries them in this order.
void publishCtor(TypeNode* node, std::shared_ptr<const CtorNode> ctor) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  replaceOrAppend(node->ctors, std::move(ctor), [](const CtorNode& a, const CtorNode& b) { return a.args == b.args; });
}

void publishConv(TypeNode* node, std::shared_ptr<const ConvNode> conv) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  replaceOrAppend(node->convs, std::move(conv),
                  [](const ConvNode& a, const ConvNode& b) { return a.target == b.target; });
}

// The order of bases matters: firstBase and typesReachingBase follow only the front one. Replacing
// an entry in place keeps that order.
void publishBase(TypeNode* node, BaseEntry base) {
  auto& ctx = context();
  std::unique_lock lock(ctx.mutex);
  for (auto& existing : node->bases) {
    if (existing.type == base.type) {
      existing = base;
      return;
    }
  }
  node->bases.push_back(base);
}

// Gives nullptr when target is not a registered base. It takes the lock itself, so tryCast, which
// ends up here for any type other than the exact one, must not be used under the lock.
void* castToBase(TypeNode* from, void* object, TypeNode* target) {
  auto& ctx = context();
  std::shared_lock lock(ctx.mutex);
  return castToBaseLocked(from, object, target, 0);
}

// Tells whether the number equals one of the enumeration's registered constants; an enumeration
// without any accepts every number here. With constants 0, 1 and 2, both 2 and 2.0 pass, while 7
// and 1.5 are refused. The target must be an enumeration, since its toNumber is called unchecked.
bool enumAccepts(TypeNode* target, const Number& number) {
  std::vector<std::shared_ptr<const DataNode>> entries;
  {
    auto& ctx = context();
    std::shared_lock lock(ctx.mutex);
    entries = target->data;
  }
  bool hasValues = false;
  for (const auto& entry : entries) {
    // Only static entries whose constant has the enumeration's own type count as its values.
    if (!entry->isStatic || entry->constant.node() != target) continue;
    hasValues = true;
    Number value;
    if (!target->ops.toNumber(entry->constant.data(), value)) continue;
    bool equal = false;
    switch (number.kind) {
      case NumberKind::Signed:
        // cmp_equal compares by mathematical value; a plain comparison would convert a signed -1
        // to the largest unsigned value and could match it.
        equal = value.kind == NumberKind::Signed ? value.i == number.i : std::cmp_equal(value.u, number.i);
        break;
      case NumberKind::Floating:
        equal = value.kind == NumberKind::Signed ? static_cast<long double>(value.i) == number.f
                                                 : static_cast<long double>(value.u) == number.f;
        break;
      // Covers Bool as well as Unsigned, since storeNumber puts both in u.
      default:
        equal = value.kind == NumberKind::Signed ? std::cmp_equal(value.i, number.u) : value.u == number.u;
        break;
    }
    if (equal) return true;
  }
  return !hasValues;
}

namespace {

std::vector<std::shared_ptr<const DataNode>> dataOf(TypeNode* node) {
  auto& ctx = context();
  std::shared_lock lock(ctx.mutex);
  return node->data;
}

}  // namespace
}  // namespace meta_detail

using meta_detail::TypeNode;

// MetaAny ---------------------------------------------------------------

MetaAny MetaAny::makeVoid() {
  MetaAny any;
  any.node_ = meta_detail::nodeFor<void>();
  // Void is valid with a node but no object. The Owner policy is harmless here because reset
  // releases only when there is an object.
  any.policy_ = Policy::Owner;
  return any;
}

MetaAny::MetaAny(const MetaAny& other) {
  if (!other.node_) return;
  if (!other.object_) {  // void
    node_ = other.node_;
    policy_ = Policy::Owner;
    return;
  }
  // Returning before any field is set leaves the value empty.
  if (!other.node_->ops.copy) return;
  object_ = other.node_->ops.copy(buffer_, other.object_);
  node_ = other.node_;
  policy_ = Policy::Owner;
}

// An inline object lives inside the other value's buffer, so it has to be moved into this buffer
// and the old one destroyed. Heap objects and views only hand over their pointer. Inline storage
// requires a move that cannot throw, which lets this be noexcept.
MetaAny::MetaAny(MetaAny&& other) noexcept {
  node_ = other.node_;
  policy_ = other.policy_;
  if (policy_ == Policy::Owner && other.object_ && node_->ops.storeInline) {
    object_ = node_->ops.move(buffer_, other.object_);
    node_->ops.release(other.object_);
  } else {
    object_ = other.object_;
  }
  // Emptying the source keeps its destructor from releasing the object a second time.
  other.node_ = nullptr;
  other.object_ = nullptr;
  other.policy_ = Policy::Empty;
}

MetaAny& MetaAny::operator=(const MetaAny& other) {
  if (this != &other) {
    // The copy is complete before anything here is released, so a throwing copy leaves this value
    // unchanged, and assigning from a view of this value's own object works.
    MetaAny copy(other);
    *this = std::move(copy);
  }
  return *this;
}

MetaAny& MetaAny::operator=(MetaAny&& other) noexcept {
  if (this != &other) {
    reset();
    // After reset nothing is left to destroy, so the move constructor can run again on the same
    // storage.
    new (this) MetaAny(std::move(other));
  }
  return *this;
}

void MetaAny::reset() noexcept {
  if (policy_ == Policy::Owner && object_) node_->ops.release(object_);
  node_ = nullptr;
  object_ = nullptr;
  policy_ = Policy::Empty;
}

MetaTypeHandle MetaAny::type() const { return MetaTypeHandle(node_); }

// The view points at the object, which may sit in this value's own buffer, so it holds only until
// this value is reset, moved from or destroyed. Void has no object to view and stays an Owner.
MetaAny MetaAny::asRef() {
  MetaAny view;
  if (!node_) return view;
  view.node_ = node_;
  view.object_ = object_;
  view.policy_ = !object_ ? Policy::Owner : (policy_ == Policy::ConstRef ? Policy::ConstRef : Policy::Ref);
  return view;
}

// Read-only even when this is itself a writable view.
MetaAny MetaAny::asRef() const {
  MetaAny view;
  if (!node_) return view;
  view.node_ = node_;
  view.object_ = object_;
  view.policy_ = !object_ ? Policy::Owner : Policy::ConstRef;
  return view;
}

void MetaAny::failCast(TypeNode* target) const {
  utils::abortWithMessage("Invalid cast of a reflected value of type {} to {}.",
                          node_ ? node_->name : std::string_view("<empty>"), target->name);
}

MetaAny MetaAny::convertTo(const MetaTypeHandle& target) const { return convertTo(target.node()); }

// Tries the same type, then a registered base, then a registered conversion, then numbers. The
// first two give read-only views into this value, so the result must not outlive the object;
// allowCast accepts only owning results for itself.
MetaAny MetaAny::convertTo(TypeNode* target) const {
  if (!node_ || !target) return {};
  if (node_ == target) return asRef();
  if (object_) {
    if (void* base = meta_detail::castToBase(node_, object_, target)) {
      MetaAny view;
      view.node_ = target;
      view.object_ = base;
      view.policy_ = Policy::ConstRef;
      return view;
    }
  }
  std::shared_ptr<const meta_detail::ConvNode> conv;
  {
    // Conversions are looked up without holding the lock while they run. The
    // copy is made by construction: a copy assignment into the empty vector
    // makes GCC 12 warn of freeing a pointer that is not one from new
    // (-Wfree-nonheap-object), which cannot happen.
    const auto convs = [this] {
      auto& ctx = meta_detail::context();
      std::shared_lock lock(ctx.mutex);
      return node_->convs;
    }();
    for (auto& c : convs) {
      if (c->target == target) {
        conv = c;
        break;
      }
    }
  }
  // A registered conversion has the last word: if it returns an empty value, the number conversion
  // below is not tried.
  if (conv && object_) return conv->convert(object_);
  // Integers convert to arithmetic types without a range check, floating values with one: int 300
  // to unsigned char gives 44, but 300.7 is truncated to 300, exceeds 255 and gives an empty
  // value.
  if (object_ && node_->ops.toNumber && target->ops.fromNumber) {
    meta_detail::Number number;
    if (!node_->ops.toNumber(object_, number)) return {};
    // Even where enumAccepts lets every number through, fromNumber still refuses one that does not
    // fit the underlying type exactly.
    if (target->traits.isEnum && !meta_detail::enumAccepts(target, number)) return {};
    return build(target, [&](void* buffer) -> void* {
      return target->ops.fromNumber(buffer, number) ? buffer : nullptr;
    });
  }
  return {};
}

// The result keeps only a pointer to the container, so it must not outlive it. Elements are
// writable unless this value is a read-only view.
MetaSequenceView MetaAny::asSequence() {
  if (!node_ || !object_ || !node_->ops.sequence) return {};
  return MetaSequenceView(node_->ops.sequence, object_, policy_ == Policy::ConstRef);
}
MetaSequenceView MetaAny::asSequence() const {
  if (!node_ || !object_ || !node_->ops.sequence) return {};
  return MetaSequenceView(node_->ops.sequence, object_, true);
}
MetaAssociativeView MetaAny::asAssociative() {
  if (!node_ || !object_ || !node_->ops.associative) return {};
  return MetaAssociativeView(node_->ops.associative, object_, policy_ == Policy::ConstRef);
}
MetaAssociativeView MetaAny::asAssociative() const {
  if (!node_ || !object_ || !node_->ops.associative) return {};
  return MetaAssociativeView(node_->ops.associative, object_, true);
}

bool operator==(const MetaAny& lhs, const MetaAny& rhs) {
  // No conversion is attempted: an int 1 and a long 1 are unequal.
  if (lhs.node_ != rhs.node_) return false;
  if (!lhs.node_) return true;
  // Two void values both have a null object and so compare equal.
  if (!lhs.object_ || !rhs.object_) return lhs.object_ == rhs.object_;
  if (lhs.node_->ops.equal) return lhs.node_->ops.equal(lhs.object_, rhs.object_);
  return lhs.object_ == rhs.object_;
}

MetaTypeHandle MetaSequenceView::valueType() const {
  return MetaTypeHandle(ops_ ? ops_->valueType() : nullptr);
}

MetaTypeHandle MetaAssociativeView::keyType() const { return MetaTypeHandle(ops_ ? ops_->keyType() : nullptr); }
MetaTypeHandle MetaAssociativeView::mappedType() const {
  return MetaTypeHandle(ops_ && ops_->mappedType ? ops_->mappedType() : nullptr);
}

// The pairs are views into the container, not copies, so changing the container can leave them
// dangling.
std::vector<std::pair<MetaAny, MetaAny>> MetaAssociativeView::entries() const {
  std::vector<std::pair<MetaAny, MetaAny>> result;
  if (!ops_) return result;
  result.reserve(size());
  // The visitor is a plain function pointer, so the lambda cannot capture and gets the result
  // vector through the context argument.
  ops_->forEach(container_, readOnly_, &result, [](void* context, MetaAny&& key, MetaAny&& value) {
    static_cast<std::vector<std::pair<MetaAny, MetaAny>>*>(context)->emplace_back(std::move(key), std::move(value));
  });
  return result;
}

// MetaTypeHandle ----------------------------------------------------------

IdType MetaTypeHandle::id() const { return node_ ? node_->id.load() : 0; }
std::string_view MetaTypeHandle::name() const { return node_ ? node_->name : std::string_view(); }
bool MetaTypeHandle::isRegistered() const {
  if (!node_) return false;
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  return node_->registered;
}
// Size, traits and operations are set when the node is made and not written here afterwards, so
// these queries need no lock, unlike isRegistered.
std::size_t MetaTypeHandle::sizeOf() const { return node_ ? node_->traits.size : 0; }
bool MetaTypeHandle::isVoid() const { return node_ && node_->traits.isVoid; }
bool MetaTypeHandle::isArithmetic() const { return node_ && node_->traits.isArithmetic; }
bool MetaTypeHandle::isIntegral() const { return node_ && node_->traits.isIntegral; }
bool MetaTypeHandle::isSigned() const { return node_ && node_->traits.isSigned; }
bool MetaTypeHandle::isEnum() const { return node_ && node_->traits.isEnum; }
bool MetaTypeHandle::isClass() const { return node_ && node_->traits.isClass; }
bool MetaTypeHandle::isArray() const { return node_ && node_->traits.isArray; }
bool MetaTypeHandle::isPointer() const { return node_ && node_->traits.isPointer; }
bool MetaTypeHandle::isSequenceContainer() const { return node_ && node_->ops.sequence; }
bool MetaTypeHandle::isAssociativeContainer() const { return node_ && node_->ops.associative; }
bool MetaTypeHandle::hasEquality() const { return node_ && node_->ops.equal; }
// Calling underlying may make the node for that type, which takes the lock exclusively, so no lock
// may be held here.
MetaTypeHandle MetaTypeHandle::underlyingType() const {
  return MetaTypeHandle(node_ && node_->underlying ? node_->underlying() : nullptr);
}

// Direct bases only, in order of registration.
std::vector<MetaTypeHandle> MetaTypeHandle::bases() const {
  std::vector<MetaTypeHandle> result;
  if (!node_) return result;
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  for (const auto& base : node_->bases) result.emplace_back(base.type);
  return result;
}

MetaTypeHandle MetaTypeHandle::firstBase() const {
  if (!node_) return {};
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  if (node_->bases.empty()) return {};
  return MetaTypeHandle(node_->bases.front().type);
}

bool MetaTypeHandle::isDerivedFrom(const MetaTypeHandle& base) const {
  if (!node_ || !base.node_) return false;
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  return meta_detail::isDerivedLocked(node_, base.node_, 0);
}

// Lists the type's own entries, whereas data(id) below also searches the bases; funcs and func
// differ the same way.
std::vector<MetaDataHandle> MetaTypeHandle::data() const {
  std::vector<MetaDataHandle> result;
  if (!node_) return result;
  for (auto& entry : meta_detail::dataOf(node_)) result.emplace_back(std::move(entry));
  return result;
}

std::vector<MetaFuncHandle> MetaTypeHandle::funcs() const {
  std::vector<MetaFuncHandle> result;
  if (!node_) return result;
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  for (const auto& entry : node_->funcs) result.emplace_back(entry);
  return result;
}

// The handle shares ownership of the entry, so it keeps working with the old one if the id is
// published again.
MetaDataHandle MetaTypeHandle::data(IdType id) const {
  if (!node_) return {};
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  return MetaDataHandle(meta_detail::findLocked(node_, id, &TypeNode::data, 0));
}

MetaFuncHandle MetaTypeHandle::func(IdType id) const {
  if (!node_) return {};
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  return MetaFuncHandle(meta_detail::findLocked(node_, id, &TypeNode::funcs, 0));
}

std::shared_ptr<const MetaCustom> MetaTypeHandle::custom() const {
  if (!node_) return nullptr;
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  return node_->custom;
}

// Tries the registered constructors of matching argument count in order, until one returns a value
// of exactly this type; an empty result means going on to the next. They run on a copied list,
// outside the lock.
MetaAny MetaTypeHandle::construct(std::span<MetaAny> args) const {
  if (!node_) return {};
  std::vector<std::shared_ptr<const meta_detail::CtorNode>> ctors;
  {
    auto& ctx = meta_detail::context();
    std::shared_lock lock(ctx.mutex);
    ctors = node_->ctors;
  }
  for (const auto& ctor : ctors) {
    if (ctor->args.size() != args.size()) continue;
    MetaAny result = ctor->invoke(args);
    if (result && result.node() == node_) return result;
  }
  // The type's own default constructor is the fallback, so a registered one without arguments
  // takes precedence.
  if (args.empty() && node_->ops.create) {
    auto* node = node_;
    return MetaAny::build(node, [node](void* buffer) { return node->ops.create(buffer); });
  }
  return {};
}

// MetaDataHandle / MetaFuncHandle --------------------------------------------

MetaAny MetaDataHandle::get(MetaAny& instance) const {
  if (!node_ || !node_->get) return {};
  MetaAny view = instance.asRef();
  return node_->get(view);
}

// The getter receives a read-only view, so what it can reach through the instance is read-only
// too.
MetaAny MetaDataHandle::get(const MetaAny& instance) const {
  if (!node_ || !node_->get) return {};
  MetaAny view = instance.asRef();
  return node_->get(view);
}

bool MetaDataHandle::set(MetaAny& instance, const MetaAny& value) const {
  if (!node_ || !node_->set) return false;
  // asRef keeps a read-only instance read-only, so the setter cannot obtain a writable pointer
  // from it through tryCast.
  MetaAny view = instance.asRef();
  return node_->set(view, value);
}

MetaAny MetaFuncHandle::invoke(MetaAny& instance, std::span<MetaAny> args) const {
  if (!node_ || !node_->invoke) return {};
  // Only the count is checked here; the types of the arguments are left to the node's invoke.
  if (args.size() != node_->args.size()) return {};
  return node_->invoke(instance, args);
}

// MetaContext -------------------------------------------------------------

MetaTypeHandle MetaContext::resolve(IdType id) {
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  // A linear scan in order of first registration, so when two types share an id the earlier one is
  // found. A type that has an id but was not marked registered is not found.
  for (auto* node : ctx.registered) {
    if (node->id.load() == id) return MetaTypeHandle(node);
  }
  return {};
}

std::vector<MetaTypeHandle> MetaContext::types() {
  auto& ctx = meta_detail::context();
  std::shared_lock lock(ctx.mutex);
  std::vector<MetaTypeHandle> result;
  result.reserve(ctx.registered.size());
  for (auto* node : ctx.registered) result.emplace_back(node);
  return result;
}

// Follows only the first base at each step, unlike isDerivedFrom, which searches them all. For C
// with base B with base A, asking for A finds C with maxSteps 2 but not with 1. A maxSteps of zero
// or less finds nothing.
std::vector<MetaTypeHandle> MetaContext::typesReachingBase(const MetaTypeHandle& base, int maxSteps) {
  auto& ctx = meta_detail::context();
  // One look under the lock: an engine's start asks this for every kind of
  // dependency on the block props, over every registered type.
  std::shared_lock lock(ctx.mutex);
  std::vector<MetaTypeHandle> result;
  for (auto* node : ctx.registered) {
    meta_detail::TypeNode* current = node;
    for (int step = 0; step < maxSteps; ++step) {
      // Reads the nodes directly, since firstBase would take the lock a second time on this
      // thread.
      if (current->bases.empty()) break;
      current = current->bases.front().type;
      if (current == nullptr) break;
      if (MetaTypeHandle(current) == base) {
        result.emplace_back(node);
        // Stops at the first match so that a type is listed once.
        break;
      }
    }
  }
  return result;
}

}  // namespace qor::ecs
