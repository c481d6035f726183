/*
 * Builds up the reflection entries of one type and hands them to the publish functions. A data or
 * function entry is first staged, so that custom data and a range can still be added while the
 * node is mutable. The next staged entry, a flush or the destructor then publishes it.
 */
#include "engine/ecs/meta_factory.h"

namespace qor::ecs::meta_detail {

FactoryCore::FactoryCore(TypeNode* node) : node_(node) { markRegistered(node_); }

FactoryCore::~FactoryCore() { flush(); }

void FactoryCore::setId(IdType id) {
  // Ends the pending entry, so custom data given after the identifier goes to the type and not to
  // the entry before it.
  flush();
  setTypeId(node_, id);
}

// Custom data belongs to the entry registered last, or to the type when
// none is pending.
void FactoryCore::setCustom(MetaCustom map) {
  if (pendingData_) {
    pendingData_->custom = std::make_shared<const MetaCustom>(std::move(map));
  } else if (pendingFunc_) {
    pendingFunc_->custom = std::make_shared<const MetaCustom>(std::move(map));
  } else {
    setTypeCustom(node_, std::move(map));
  }
}

// The range is dropped when a function or nothing is pending, so it has to follow its data member
// directly.
void FactoryCore::setRange(MetaRange range) {
  if (pendingData_) pendingData_->range = range;
}

void FactoryCore::flush() {
  // The exchange empties the member before the publish call runs, so a repeated flush, such as the
  // destructor's, does not publish the entry twice.
  if (pendingData_) publishData(node_, std::exchange(pendingData_, nullptr));
  if (pendingFunc_) publishFunc(node_, std::exchange(pendingFunc_, nullptr));
}

void FactoryCore::stage(std::shared_ptr<DataNode> node) {
  // Flushing first keeps at most one of the two pending pointers set, which the order of tests in
  // setCustom relies on.
  flush();
  pendingData_ = std::move(node);
}

void FactoryCore::stage(std::shared_ptr<FuncNode> node) {
  flush();
  pendingFunc_ = std::move(node);
}

void FactoryCore::addData(IdType id, TypeNode* type, bool isConst, DataGetter get, DataSetter set) {
  stage(makeDataNode(id, type, isConst, get, set));
}

void FactoryCore::addConv(TypeNode* target, MetaAny (*convert)(const void* object)) {
  flush();
  auto node = std::make_shared<ConvNode>();
  node->target = target;
  node->convert = convert;
  publishConv(node_, std::move(node));
}

void FactoryCore::addCtor(std::vector<TypeNode*> args, MetaAny (*invoke)(std::span<MetaAny> args)) {
  auto node = std::make_shared<CtorNode>();
  node->args = std::move(args);
  node->invoke = invoke;
  publishCtor(node_, std::move(node));
}

void FactoryCore::addFuncEntry(IdType id, TypeNode* returnType, std::vector<TypeNode*> args,
                               MetaAny (*invoke)(MetaAny& instance, std::span<MetaAny> args)) {
  stage(makeFuncNode(id, returnType, std::move(args), invoke));
}

void FactoryCore::addConstant(IdType id, TypeNode* type, MetaAny value) {
  auto node = std::make_shared<DataNode>();
  node->id = id;
  node->type = type;
  node->isConst = true;
  node->isStatic = true;
  node->constant = std::move(value);
  // Captures from the node because `value` has been moved from; the getter holds its own copy.
  node->get = [constant = node->constant](MetaAny&) { return constant; };
  stage(std::move(node));
}

}  // namespace qor::ecs::meta_detail
