// The engine's asset sources by id, in registration order. Registering an
// id twice, or getting or removing an id that is not registered, is a
// broken invariant that ends the process; callers check `contains` first.
//
// Signals, each carrying the source id and calling its listeners from the
// most recently connected to the first: addedSignal after a source was
// registered, removedSignal after a source was taken out and destroyed, and
// contentsChangedSignal when the contents of a source changed
// (notifySourceUpdated).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_source.h"
#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"
#include "engine/ecs/signal.h"

namespace qor::assets {

class AssetRegistry : public core::Service<AssetRegistry>, public core::Registry<IAssetSource, std::string> {
 public:
  using Sources = core::Registry<IAssetSource, std::string>;

  // Appends the source after all others, then publishes the id on
  // addedSignal.
  IAssetSource& add(const std::string& id, std::unique_ptr<IAssetSource> source) {
    if (!has(id)) order_.push_back(id);
    return Sources::add(id, std::move(source));
  }

  // Destroys the source, then publishes the id on removedSignal.
  void remove(const std::string& id) {
    const std::string key = id;  // `id` may be an element of order_
    if (has(key)) order_.erase(std::find(order_.begin(), order_.end(), key));
    Sources::remove(key);
  }

  bool contains(const std::string& id) const { return has(id); }

  // The source under `id`, or null.
  IAssetSource* find(const std::string& id) { return Sources::find(id); }

  // The registered ids, in registration order.
  const std::vector<std::string>& ids() const { return order_; }

  // Calls `fn(id, source)` for every source, in registration order.
  template <typename Fn>
  void forEachInOrder(Fn&& fn) {
    const std::vector<std::string> snapshot = order_;
    for (const std::string& id : snapshot) {
      if (IAssetSource* source = Sources::find(id)) fn(id, *source);
    }
  }

  // Takes the sources out from the first registered to the last; each id is
  // published on removedSignal once its source is destroyed.
  void clear() {
    while (!order_.empty()) remove(order_.front());
  }

  // Publishes the id on contentsChangedSignal, registered or not.
  void notifySourceUpdated(const std::string& id) {
    const std::string copy = id;
    contentsChangedSignal.publish(copy);
  }
  void notifySourceContentsChanged(const std::string& id) { notifySourceUpdated(id); }

  ecs::Signal<void(const std::string&)> contentsChangedSignal;

 private:
  std::vector<std::string> order_;
};

}  // namespace qor::assets
