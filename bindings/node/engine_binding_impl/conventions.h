// What every method of the engine object shares: argument checks with the
// method's fixed TypeError text (argument_checks.h), conversions between
// JavaScript values and engine values (value_conversions.h), unwrapOrThrow
// (engine_results.h), the enumeration names (enumeration_names.h), and here
// the promise bridge that settles a promise on the JavaScript thread when
// the engine completes, and callMethod, through which every method runs.
//
// A synchronous method reads:
//
//   Napi::Value EngineWrapper::GetWidth(const Napi::CallbackInfo& info) {
//     auto& api = engineOrThrow(info.Env());                       // disposal first
//     checkArguments(info, {Arg::Number}, "Block ID expected");    // then the arguments
//     return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getWidth(toBlock(info[0]))));
//   }
#pragma once

#include <napi.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/types.h"
#include "bindings/node/engine_binding_impl/argument_checks.h"
#include "bindings/node/engine_binding_impl/engine_life.h"
#include "bindings/node/engine_binding_impl/engine_results.h"
#include "bindings/node/engine_binding_impl/enumeration_names.h"
#include "bindings/node/engine_binding_impl/value_conversions.h"

namespace dravik_native {

// The error of every call on a disposed engine, and the answer of its work
// that dispose() left unanswered.
inline constexpr const char* kDisposedMessage = "Engine has been disposed";

// ---- Promise bridge ----
//
// One per call of a promise-returning method. Made after the argument checks;
// hand completion() to the facade, then return promise(). The completion may
// run on any thread, also before the facade call returns: it only queues the
// result on a thread-safe function made for this call, so the promise always
// settles on the JavaScript thread in a later turn of the event loop. The
// completion holds neither the engine nor the engine object. A completion
// that the engine drops without calling it (the engine was disposed with the
// work outstanding) rejects the promise with "Engine has been disposed" and
// lets the event loop go. A result queued before the host's dispose() of
// the engine still settles the promise; one that the engine gives after it
// (finishing the call that the disposing JavaScript ran in) rejects it
// with the same error.

// A Node-API thread-safe function with an unbounded queue and one thread
// reference, that knows when Node has finalized it: after its release, or
// when the environment is torn down (Node then frees it whoever still holds
// it). Calls and the release are no-ops from then on, so nothing touches a
// freed function.
//
// A JavaScript exception that a queued call throws (the host's callback
// threw) reaches the host as an uncaught exception, once and as it was
// thrown ('uncaughtException', else the end of the process, as for any
// callback Node calls from its event loop). A queued call that can no
// longer reach JavaScript is dropped quietly: when the environment is torn
// down with calls still queued, Node runs them while JavaScript can no
// longer run, and whatever they throw then ends with them instead of
// escaping into Node.
class JsChannel {
 public:
  static std::shared_ptr<JsChannel> create(Napi::Env env, Napi::Function function, const char* resourceName);
  JsChannel(const JsChannel&) = delete;
  JsChannel& operator=(const JsChannel&) = delete;

  using Call = std::function<void(Napi::Env, Napi::Function)>;
  // Queues `call` for the JavaScript thread; false when it could not be
  // queued (released, or the environment is going away).
  bool blockingCall(Call call);
  bool nonBlockingCall(Call call);
  // Gives up the thread reference (release mode: queued calls still run).
  // Only the first call does anything.
  void release();
  // Releases and drops the calls still queued: none of them runs from now
  // on (a subscription that ended hears nothing more). JavaScript thread only.
  void cancel();
  // Lets the event loop end while this function is alive; ref holds it
  // again. JavaScript thread only.
  void unref(Napi::Env env);
  void ref(Napi::Env env);

 private:
  JsChannel() = default;
  bool usable() const;

  Call guarded(Call call) const;

  Napi::ThreadSafeFunction function_;
  std::shared_ptr<std::atomic<bool>> finalized_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::atomic<bool> released_{false};
};

// ---- Callback bridge ----
//
// The Node-style callback of a method that answers through it instead of a
// promise: the result of an audio or video export, the frames of a
// sequence. Calls go through a JsChannel to the JavaScript thread. Like a
// promise, the callback is answered whatever becomes of the work: a
// completion that the engine drops while the work is still outstanding
// (the engine was disposed) calls it once more, with the Error "Engine has
// been disposed", and lets the event loop go. Calls queued before the
// host's dispose() still arrive; the first one the engine makes after it
// (finishing the call that the disposing JavaScript ran in) is that Error
// instead, and no other follows.
//
// Waiting, the callback does not keep the event loop alive: its work goes
// on only with update() calls, which only a running script makes, and a
// script that has stopped making them ends with the work unanswered. Each
// answer queued on the JavaScript thread (a frame, a chunk, a result, the
// dispose error) holds the loop until it has been delivered.
class CallbackCall {
 public:
  // How the engine ends the work. LastCall: with one call that says so (an
  // export's result); a completion dropped before it was outstanding.
  // Dropped: by letting the completion go (a sequence after its last frame
  // or its error, or once cancelled); only a drop while the engine is being
  // disposed (`life` no longer alive) was outstanding.
  enum class Ending : std::uint8_t { LastCall, Dropped };

  // `life`: the engine whose work answers; by default the one whose method
  // runs (MethodCallScope).
  static std::shared_ptr<CallbackCall> create(Napi::Env env, Napi::Function function, const char* resourceName,
                                              Ending ending, std::shared_ptr<const EngineLife> life = nullptr);
  CallbackCall(const CallbackCall&) = delete;
  CallbackCall& operator=(const CallbackCall&) = delete;
  // Answers an outstanding callback as above and releases the channel.
  ~CallbackCall();

  // Queues `call` for the JavaScript thread; `last` ends the callback: no
  // answer comes for it any more. Calls after the last are dropped.
  void call(JsChannel::Call call, bool last);
  // Ends the callback without a call (the host cancelled the work).
  void close();

 private:
  // The answers queued on the JavaScript thread and not yet delivered;
  // while there are any, the channel holds the event loop.
  struct QueuedAnswers {
    napi_env env = nullptr;
    std::thread::id thread;
    int count = 0;
  };

  CallbackCall() = default;
  // Queues `call`, holding the event loop until it has run.
  void queue(JsChannel::Call call);
  // Ends the callback with one call of the dispose error.
  void answerDisposed();

  std::shared_ptr<JsChannel> channel_;
  Ending ending_ = Ending::LastCall;
  std::shared_ptr<const EngineLife> life_;
  std::atomic<bool> closed_{false};
  std::shared_ptr<QueuedAnswers> queued_;
};

namespace detail {

class PendingCall;

// The promise that the method call running on this thread made, if any
// (one per call; a call made from inside another, through a JavaScript
// callback, has its own). PromiseCall reports itself here.
class MethodCallScope {
 public:
  // `life` (the engine object's own, which outlives the call) or none.
  explicit MethodCallScope(const std::shared_ptr<EngineLife>* life) : outer_(current_), life_(life) { current_ = this; }
  ~MethodCallScope() { current_ = outer_; }
  MethodCallScope(const MethodCallScope&) = delete;
  MethodCallScope& operator=(const MethodCallScope&) = delete;

  static void notePromise(const std::shared_ptr<Napi::Promise::Deferred>& deferred,
                          const std::shared_ptr<PendingCall>& pending);
  // The life of the engine whose method runs on this thread (none for
  // createEngine, and outside a method call): what the method starts is
  // answered with the dispose error once that engine is disposed.
  static std::shared_ptr<const EngineLife> currentLife();
  bool madePromise() const { return deferred_ != nullptr; }
  // Settles the promise made during the call, unless its result is already
  // on the way, with an error of the same kind, message and `code` as
  // `error` (or an Error of `message` and `code`), and returns it.
  Napi::Value reject(const Napi::Error& error);
  Napi::Value reject(std::string message, bool typeError = false, std::string code = std::string());

 private:
  static thread_local MethodCallScope* current_;
  MethodCallScope* outer_;
  const std::shared_ptr<EngineLife>* life_;
  std::shared_ptr<Napi::Promise::Deferred> deferred_;
  std::shared_ptr<PendingCall> pending_;
  // The numbers the call narrowed, for the errors it answers at once.
  NarrowedNumbers narrowed_;
};

// A TypeError that leaves a method without a code (the conversions of
// node-addon-api make their own: "A string was expected") gets the code of
// the argument checks.
void codeArgumentError(const Napi::Error& error);

// Writes "[dravik_native] Warning: <method> failed inside the engine: <what>"
// to standard error and returns the Error that JavaScript gets instead.
Napi::Error internalError(Napi::Env env, const char* method, const char* what);

}  // namespace detail

// ---- Method calls ----
//
// Every method of the engine object, and createEngine, runs its body through
// callMethod. A JavaScript error the body throws (argument checks, engine
// errors) reaches the caller unchanged. Any other exception, a failure inside
// the engine, becomes an Error with the fixed text kInternalErrorMessage: its
// own text is written to standard error, never handed to JavaScript.
//
// A promise method therefore either throws before it makes its promise (a
// failed argument check) or returns that promise and settles it exactly
// once: an exception thrown after the PromiseCall was made rejects the
// promise with the error the call would have thrown (unless the engine's
// result is already on its way), and the call returns the promise.
//
// A method of an engine object passes the object's life: the promises and
// callbacks its call makes know their engine (MethodCallScope::currentLife).

inline constexpr const char* kInternalErrorMessage = "Internal engine error";

// ---- Entries from JavaScript ----
//
// Every native function that JavaScript calls (the methods, createEngine,
// the completions and result handlers the binding hands out) runs its body
// through enterFromJavaScript, which lets no exception out: a JavaScript
// error the body throws is thrown into JavaScript here. While the
// environment is going away (a worker being terminated), Node-API refuses
// that throw, as it refuses every call that could run JavaScript
// (napi_pending_exception, napi_cannot_run_js): the function then returns
// nothing and the environment's teardown goes on, where an exception
// escaping into Node would end the process.

namespace detail {
// Throws `error` into JavaScript when the environment still takes it.
void throwIntoJavaScript(Napi::Env env, const Napi::Error& error) noexcept;
}  // namespace detail

template <typename Body>
Napi::Value enterFromJavaScript(Napi::Env env, Body&& body) noexcept {
  try {
    return body();
  } catch (const Napi::Error& error) {
    detail::throwIntoJavaScript(env, error);
  } catch (...) {
    // Only the making of an error can fail so, and only while the
    // environment goes away.
  }
  return Napi::Value();
}

template <typename Body>
Napi::Value callMethod(Napi::Env env, const char* method, Body&& body,
                       const std::shared_ptr<EngineLife>* life = nullptr) {
  return enterFromJavaScript(env, [&]() -> Napi::Value {
    detail::MethodCallScope scope(life);
    try {
      return body();
    } catch (const Napi::Error& error) {
      detail::codeArgumentError(error);
      if (!scope.madePromise()) throw;
      return scope.reject(error);
    } catch (const std::exception& failure) {
      Napi::Error error = detail::internalError(env, method, failure.what());
      if (!scope.madePromise()) throw error;
      return scope.reject(error);
    } catch (...) {
      Napi::Error error = detail::internalError(env, method, "an exception of unknown type");
      if (!scope.madePromise()) throw error;
      return scope.reject(error);
    }
  });
}

namespace detail {

// Converts a result value on the JavaScript thread.
inline Napi::Value resultToNapiValue(Napi::Env env, Block block) { return blockToNapiValue(env, block); }
inline Napi::Value resultToNapiValue(Napi::Env env, const std::string& text) { return stringToNapiValue(env, text); }
inline Napi::Value resultToNapiValue(Napi::Env env, const qor::types::Data& data) {
  return dataToNapiUint8Array(env, data);
}
inline Napi::Value resultToNapiValue(Napi::Env env, const std::vector<Block>& blocks) {
  return blocksToNapiArray(env, blocks);
}

// The per-call state shared by every copy of the completion. Once `life`
// (when given) is disposed, the promise settles with the dispose error
// instead of its result.
class PendingCall {
 public:
  PendingCall(Napi::Env env, const char* resourceName, std::shared_ptr<Napi::Promise::Deferred> deferred,
              std::shared_ptr<const EngineLife> life);
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall();

  // Queues `settle` for the JavaScript thread and releases the thread-safe
  // function; only the first call does anything.
  void complete(std::function<void(Napi::Env, Napi::Promise::Deferred&)> settle);

 private:
  std::shared_ptr<JsChannel> channel_;
  std::shared_ptr<Napi::Promise::Deferred> deferred_;
  std::shared_ptr<const EngineLife> life_;
  std::atomic<bool> completed_{false};
};

}  // namespace detail

template <typename T>
class PromiseCall {
 public:
  // Creates the promise and the thread-safe function named `resourceName`.
  PromiseCall(Napi::Env env, const char* resourceName)
      : deferred_(std::make_shared<Napi::Promise::Deferred>(Napi::Promise::Deferred::New(env))),
        pending_(std::make_shared<detail::PendingCall>(env, resourceName, deferred_,
                                                       detail::MethodCallScope::currentLife())) {
    detail::MethodCallScope::notePromise(deferred_, pending_);
  }

  Napi::Promise promise() const { return deferred_->Promise(); }

  // The completion for the facade, taking the result by value.
  std::function<void(qor::QORResult<T>)> completion() const {
    auto pending = pending_;
    return [pending](qor::QORResult<T> result) { settleWith(*pending, std::move(result)); };
  }
  // The same for facade operations that take the result by reference.
  std::function<void(const qor::QORResult<T>&)> completionByReference() const {
    auto pending = pending_;
    return [pending](const qor::QORResult<T>& result) { settleWith(*pending, qor::QORResult<T>(result)); };
  }
  // A completion whose value becomes `toValue(env, value)` on the JavaScript
  // thread (for results with a JavaScript form of their own); errors reject
  // as usual, and so does a Napi::Error that toValue throws.
  template <typename ToValue>
    requires(!std::is_void_v<T>)
  std::function<void(qor::QORResult<T>)> completionWith(ToValue toValue) const {
    auto pending = pending_;
    return [pending, toValue](qor::QORResult<T> result) { settleWith(*pending, std::move(result), toValue); };
  }

 private:
  static void settleWith(detail::PendingCall& pending, qor::QORResult<T>&& result) {
    if constexpr (std::is_void_v<T>) {
      settleWith(pending, std::move(result), nullptr);
    } else {
      settleWith(pending, std::move(result),
                 [](Napi::Env env, const T& value) { return detail::resultToNapiValue(env, value); });
    }
  }
  template <typename ToValue>
  static void settleWith(detail::PendingCall& pending, qor::QORResult<T>&& result, ToValue toValue) {
    if (!result.hasValue()) result = qor::QORResult<T>(withNumbersAsPassed(result.error()));
    auto shared = std::make_shared<qor::QORResult<T>>(std::move(result));
    pending.complete([shared, toValue](Napi::Env env, Napi::Promise::Deferred& deferred) {
      if (shared->hasValue()) {
        if constexpr (std::is_void_v<T>) {
          deferred.Resolve(env.Undefined());
        } else {
          // A value without a JavaScript form (a text longer than a string
          // holds) rejects with the conversion's error.
          Napi::Value value;
          try {
            value = toValue(env, **shared);
          } catch (const Napi::Error& error) {
            deferred.Reject(error.Value());
            return;
          }
          deferred.Resolve(value);
        }
      } else {
        deferred.Reject(engineError(env, shared->error()).Value());
      }
    });
  }

  std::shared_ptr<Napi::Promise::Deferred> deferred_;
  std::shared_ptr<detail::PendingCall> pending_;
};

}  // namespace dravik_native
