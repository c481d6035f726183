#include "engine/ecs/dispatcher.h"

namespace qor::ecs {

Dispatcher::~Dispatcher() {
  while (!handlers_.empty()) handlers_.pop_back();
}

void Dispatcher::add(TypeId id, std::unique_ptr<HandlerBase> handler) {
  if (id >= byType_.size()) byType_.resize(id + 1, nullptr);
  HandlerBase* raw = handler.get();
  handlers_.push_back(std::move(handler));
  byType_[id] = raw;
}

void Dispatcher::update() {
  // Handlers made while delivering are not visited in this pass.
  for (std::size_t pos = handlers_.size(); pos > 0; --pos) handlers_[pos - 1]->publish();
}

void Dispatcher::clear() {
  for (auto& handler : handlers_) handler->clear();
}

std::size_t Dispatcher::size() const {
  std::size_t total = 0;
  for (const auto& handler : handlers_) total += handler->size();
  return total;
}

}  // namespace qor::ecs
