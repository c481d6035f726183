/*
 * Carries the part of event dispatch that needs no event type. A type id and a maker lead to a
 * handler, which either delivers the event's bytes at once or queues them until publish swaps the
 * queue out. Handlers share one count of queued events, kept exact at each queue change because
 * update returns early when it is zero.
 */
#include "engine/ecs/dispatcher.h"

namespace qor::ecs {

Dispatcher::~Dispatcher() {
  while (!handlers_.empty()) handlers_.pop_back();
}

void Dispatcher::add(TypeId id, HandlerBase* handler) {
  // Owned before the vectors grow, so an allocation that throws still frees the handler.
  std::unique_ptr<HandlerBase> owned(handler);
  // With 3 entries, id 5 grows the table to 6 and leaves ids 3 and 4 null.
  if (id >= byType_.size()) byType_.resize(id + 1, nullptr);
  handler->queuedTotal = &queuedTotal_;
  handlers_.push_back(std::move(owned));
  byType_[id] = handler;
}

Dispatcher::ByteQueueHandler& Dispatcher::byteHandler(TypeId id, HandlerMaker make) {
  HandlerBase* h = find(id);
  if (!h) {
    h = make();
    add(id, h);
  }
  // The cast holds because handlerMaker compiles only for types whose handler is a TrivialHandler.
  return static_cast<ByteQueueHandler&>(*h);
}

void Dispatcher::triggerBytes(TypeId id, HandlerMaker make, const void* event) {
  ByteQueueHandler& h = byteHandler(id, make);
  h.deliver(h, static_cast<const std::byte*>(event));
}

void Dispatcher::enqueueBytes(TypeId id, HandlerMaker make, const void* event) {
  byteHandler(id, make).pushBytes(event);
}

// The derived handler's signal is not constructed yet, so `listeners` is only bound here, not
// read.
Dispatcher::ByteQueueHandler::ByteQueueHandler(std::size_t eventSize, Deliver deliver, const SignalBase& listeners)
    : eventSize(eventSize), deliver(deliver), listeners(listeners) {}

Dispatcher::ByteQueueHandler::~ByteQueueHandler() = default;

void Dispatcher::ByteQueueHandler::publish() {
  // A listener that publishes this type again returns here, and its new events stay queued.
  if (publishing) return;
  publishing = true;
  // Swap the queue with an empty one that keeps its capacity: events queued
  // by listeners go to the fresh queue.
  std::swap(queue, delivering);
  *queuedTotal -= delivering.size() / eventSize;
  // Runs on the early return and when a listener throws, so later publishes are not blocked.
  struct Done {
    ByteQueueHandler& h;
    ~Done() {
      h.delivering.clear();
      h.publishing = false;
    }
  } done{*this};
  if (listeners.empty()) return;
  for (std::size_t at = 0; at < delivering.size(); at += eventSize) deliver(*this, delivering.data() + at);
}

void Dispatcher::ByteQueueHandler::clear() {
  *queuedTotal -= queue.size() / eventSize;
  queue.clear();
}

std::size_t Dispatcher::ByteQueueHandler::size() const { return queue.size() / eventSize; }

void Dispatcher::ByteQueueHandler::pushBytes(const void* event) {
  if (listeners.empty()) return;
  const auto* bytes = static_cast<const std::byte*>(event);
  queue.insert(queue.end(), bytes, bytes + eventSize);
  ++*queuedTotal;
}

void Dispatcher::update() {
  // A walk over handlers with empty queues would deliver nothing.
  if (queuedTotal_ == 0) return;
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
