// An event dispatcher: one handler per event type, made on first use (sink,
// trigger or enqueue). A handler holds the listeners of its type (a signal:
// the listener connected last is called first) and a queue of events.
//
// trigger() delivers at once. enqueue() appends to the queue; update()
// delivers queued events: handlers are walked from the one made last to the
// first, each delivering, in queue order, the events that were queued when
// it started, then dropping exactly those. Events queued meanwhile wait for
// the next update. Events of a type nobody listens to are dropped as they
// are queued, so that a queue nobody reads stays empty however long no
// update comes (a scene load queues a change event for every component of
// the scene it replaces and of the one it loads); a listener connected later
// hears the events queued after it.
#pragma once

#include <cstddef>
#include <cstring>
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

  // Queues an event for the next update, when its type has a listener.
  template <typename Event>
  void enqueue(Event&& event) {
    handler<std::remove_cvref_t<Event>>().push(std::forward<Event>(event));
  }

 private:
  struct HandlerBase;

 public:
  // trigger and enqueue for code that forwards events of many types
  // through one function: a trivially copyable event is named by the id of
  // its type, its maker (handlerMaker<Event>(), which makes its handler
  // where the typed forms would) and the address of its bytes.
  using HandlerMaker = HandlerBase* (*)();
  template <typename Event>
  static HandlerMaker handlerMaker() {
    static_assert(std::is_same_v<HandlerFor<Event>, TrivialHandler<Event>>);
    return &makeHandler<Event>;
  }
  void triggerBytes(TypeId id, HandlerMaker make, const void* event);
  void enqueueBytes(TypeId id, HandlerMaker make, const void* event);

  // Delivers the queued events of one type.
  template <typename Event>
  void update() {
    if (HandlerBase* h = find(typeId<Event>())) h->publish();
  }
  // Delivers the queued events of every type, the handler made last first.
  // With no event queued it returns at once.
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
    // The dispatcher's count of queued events, which the handler keeps up
    // as events enter and leave its queue.
    std::size_t* queuedTotal = nullptr;
  };

  // The handler of events of any type.
  template <typename Event>
  struct Handler final : HandlerBase {
    void publish() override {
      if (publishing) return;
      publishing = true;
      // Swap the queue with an empty one that keeps its capacity: events
      // queued by listeners go to the fresh queue.
      std::swap(queue, delivering);
      *queuedTotal -= delivering.size();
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
    void clear() override {
      *queuedTotal -= queue.size();
      queue.clear();
    }
    std::size_t size() const override { return queue.size(); }
    template <typename E>
    void push(E&& event) {
      if (signal.empty()) return;
      queue.push_back(std::forward<E>(event));
      ++*queuedTotal;
    }

    Signal<void(const Event&)> signal;
    std::vector<Event> queue;
    std::vector<Event> delivering;
    bool publishing = false;
  };

  // The handler of trivially copyable events, the same as Handler but with
  // its queues kept as bytes: the queue code (dispatcher.cpp) is shared by
  // every such type, and a type adds only `deliverOne`. Invariant: each
  // queue holds whole events of `eventSize` bytes; `listeners` is the typed
  // signal of the derived handler.
  struct ByteQueueHandler : HandlerBase {
    using Deliver = void (*)(ByteQueueHandler& self, const std::byte* event);
    // (Out of line, as its members' destruction: each event type's handler
    // then only calls them.)
    ByteQueueHandler(std::size_t eventSize, Deliver deliver, const SignalBase& listeners);
    ~ByteQueueHandler() override;
    void publish() override;
    void clear() override;
    std::size_t size() const override;
    void pushBytes(const void* event);

    const std::size_t eventSize;
    const Deliver deliver;
    const SignalBase& listeners;
    std::vector<std::byte> queue;
    std::vector<std::byte> delivering;
    bool publishing = false;
  };

  template <typename Event>
  struct TrivialHandler final : ByteQueueHandler {
    TrivialHandler() : ByteQueueHandler(sizeof(Event), &deliverOne, signal) {}
    void push(const Event& event) { pushBytes(&event); }
    static void deliverOne(ByteQueueHandler& self, const std::byte* bytes) {
      Event event;
      std::memcpy(static_cast<void*>(&event), bytes, sizeof(Event));
      static_cast<TrivialHandler&>(self).signal.publish(event);
    }

    Signal<void(const Event&)> signal;
  };

  template <typename Event>
  using HandlerFor = std::conditional_t<std::is_trivially_copyable_v<Event> && std::is_default_constructible_v<Event>,
                                        TrivialHandler<Event>, Handler<Event>>;

  template <typename Event>
  static HandlerBase* makeHandler() {
    return new HandlerFor<Event>();
  }
  // The handler of the type with this id, made by `make` when missing.
  ByteQueueHandler& byteHandler(TypeId id, HandlerMaker make);

  HandlerBase* find(TypeId id) { return id < byType_.size() ? byType_[id] : nullptr; }
  // Takes ownership of `handler`.
  void add(TypeId id, HandlerBase* handler);

  template <typename Event>
  HandlerFor<Event>& handler() {
    static_assert(std::is_same_v<Event, std::remove_cvref_t<Event>>);
    const TypeId id = typeId<Event>();
    if (HandlerBase* h = find(id)) return static_cast<HandlerFor<Event>&>(*h);
    auto* made = new HandlerFor<Event>();
    add(id, made);
    return *made;
  }

  std::vector<std::unique_ptr<HandlerBase>> handlers_;
  std::vector<HandlerBase*> byType_;
  // Events queued in all handlers, not yet taken for delivery or dropped.
  std::size_t queuedTotal_ = 0;
};

}  // namespace qor::ecs
