// An event dispatcher: one handler per event type, made on first use (sink,
// trigger or enqueue). A handler holds the listeners of its type (a signal:
// the listener connected last is called first) and a queue of events.
//
// trigger() delivers at once. enqueue() appends to the queue; update()
// delivers queued events: handlers are walked from the one made last to the
// first, each delivering, in queue order, the events that were queued when
// it started, then dropping exactly those. Events queued meanwhile wait for
// the next update. Events of a type nobody listens to are dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/signal.h"
#include "engine/ecs/type_id.h"

namespace qor::ecs {

class Dispatcher {
 public:
  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher();

  template <typename Event>
  Sink<void(const Event&)> sink() {
    return Sink<void(const Event&)>{handler<Event>().signal};
  }

  // Delivers the event to the listeners of its type at once.
  template <typename Event>
  void trigger(const Event& event) {
    handler<std::remove_cvref_t<Event>>().signal.publish(event);
  }

  // Queues an event for the next update.
  template <typename Event>
  void enqueue(Event&& event) {
    handler<std::remove_cvref_t<Event>>().queue.push_back(std::forward<Event>(event));
  }
  // Delivers the queued events of one type.
  template <typename Event>
  void update() {
    if (HandlerBase* h = find(typeId<Event>())) h->publish();
  }
  // Delivers the queued events of every type, the handler made last first.
  void update();

  // Drops queued events without delivering them.
  template <typename Event>
  void clear() {
    if (HandlerBase* h = find(typeId<Event>())) h->clear();
  }
  void clear();

  // Number of queued events of one type, or of all types.
  template <typename Event>
  std::size_t size() const {
    const HandlerBase* h = const_cast<Dispatcher*>(this)->find(typeId<Event>());
    return h ? h->size() : 0;
  }
  std::size_t size() const;

  // Number of handlers made so far.
  std::size_t handlerCount() const { return handlers_.size(); }

 private:
  struct HandlerBase {
    virtual ~HandlerBase() = default;
    virtual void publish() = 0;
    virtual void clear() = 0;
    virtual std::size_t size() const = 0;
  };

  template <typename Event>
  struct Handler final : HandlerBase {
    void publish() override {
      if (publishing) return;
      publishing = true;
      // Swap the queue with an empty one that keeps its capacity: events
      // queued by listeners go to the fresh queue.
      std::swap(queue, delivering);
      struct Done {
        Handler& h;
        ~Done() {
          h.delivering.clear();
          h.publishing = false;
        }
      } done{*this};
      if (signal.empty()) return;
      for (const Event& event : delivering) signal.publish(event);
    }
    void clear() override { queue.clear(); }
    std::size_t size() const override { return queue.size(); }

    Signal<void(const Event&)> signal;
    std::vector<Event> queue;
    std::vector<Event> delivering;
    bool publishing = false;
  };

  HandlerBase* find(TypeId id) { return id < byType_.size() ? byType_[id] : nullptr; }
  void add(TypeId id, std::unique_ptr<HandlerBase> handler);

  template <typename Event>
  Handler<Event>& handler() {
    static_assert(std::is_same_v<Event, std::remove_cvref_t<Event>>);
    const TypeId id = typeId<Event>();
    if (HandlerBase* h = find(id)) return static_cast<Handler<Event>&>(*h);
    auto made = std::make_unique<Handler<Event>>();
    Handler<Event>& ref = *made;
    add(id, std::move(made));
    return ref;
  }

  std::vector<std::unique_ptr<HandlerBase>> handlers_;
  std::vector<HandlerBase*> byType_;
};

}  // namespace qor::ecs
