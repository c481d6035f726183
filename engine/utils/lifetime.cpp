/*
 * Owned disposables form a stack that explicit disposal and destruction both drain.
 */
#include "engine/utils/lifetime.h"

namespace qor::utils {

LifeTime::LifeTime() = default;

LifeTime::~LifeTime() { dispose(); }

void LifeTime::add(std::unique_ptr<IDisposable> disposable) {
  if (disposable) disposables.push_back(std::move(disposable));
}

void LifeTime::dispose() {
  // Tested afresh each round, so anything added during a disposal goes in this call too.
  while (!disposables.empty()) {
    std::unique_ptr<IDisposable> last = std::move(disposables.back());
    disposables.pop_back();
    last->dispose();
  }
}

}  // namespace qor::utils
