/*
 * Keeps two tables in step: order_ owns the holders in insertion order, while byType_ finds them
 * by type id, with null for an absent type.
 */
#include "engine/ecs/context.h"

#include "engine/utils/abort.h"

namespace qor::ecs {

void Context::insert(TypeId id, std::unique_ptr<HolderBase> holder) {
  if (id >= byType_.size()) byType_.resize(id + 1, nullptr);
  HolderBase* raw = holder.get();
  order_.emplace_back(id, std::move(holder));
  byType_[id] = raw;
}

bool Context::eraseId(TypeId id) {
  if (id >= byType_.size() || !byType_[id]) return false;
  for (auto it = order_.begin(); it != order_.end(); ++it) {
    if (it->first == id) {
      std::unique_ptr<HolderBase> holder = std::move(it->second);
      order_.erase(it);
      byType_[id] = nullptr;
      return true;
    }
  }
  return false;
}

void Context::clear() {
  while (!order_.empty()) {
    // The holder is moved out first, so the variable's destructor runs at the end of the pass,
    // when neither table refers to it any more.
    std::unique_ptr<HolderBase> holder = std::move(order_.back().second);
    byType_[order_.back().first] = nullptr;
    order_.pop_back();
  }
}

void Context::missing(TypeId id) { utils::abortWithMessage("Context variable of type id {} is missing", id); }

}  // namespace qor::ecs
