// The promise bridge, the callback bridge and the method-call guard.
#include "bindings/node/engine_binding_impl/conventions.h"

#include <cstdio>
#include <string>

namespace dravik_native {

std::shared_ptr<JsChannel> JsChannel::create(Napi::Env env, Napi::Function function, const char* resourceName) {
  std::shared_ptr<JsChannel> channel(new JsChannel());
  auto finalized = std::make_shared<std::atomic<bool>>(false);
  channel->finalized_ = finalized;
  channel->cancelled_ = std::make_shared<std::atomic<bool>>(false);
  channel->function_ = Napi::ThreadSafeFunction::New(env, function, resourceName, 0, 1,
                                                     [finalized](Napi::Env) { finalized->store(true); });
  return channel;
}

bool JsChannel::usable() const { return !released_.load() && !finalized_->load(); }

JsChannel::Call JsChannel::guarded(Call call) const {
  return [call = std::move(call), cancelled = cancelled_](Napi::Env env, Napi::Function function) {
    if (env == nullptr || cancelled->load()) return;
    try {
      call(env, function);
    } catch (const Napi::Error& error) {
      // What the host's function threw, as any function that Node calls
      // from its event loop would throw it; refused (and dropped) once
      // JavaScript can no longer run.
      (void)napi_fatal_exception(env, error.Value());
    } catch (...) {
      // Only the making of a value fails so, and only while the environment
      // goes away.
    }
  };
}

bool JsChannel::blockingCall(Call call) {
  if (!usable()) return false;
  return function_.BlockingCall(guarded(std::move(call))) == napi_ok;
}

bool JsChannel::nonBlockingCall(Call call) {
  if (!usable()) return false;
  return function_.NonBlockingCall(guarded(std::move(call))) == napi_ok;
}

void JsChannel::release() {
  if (released_.exchange(true) || finalized_->load()) return;
  function_.Release();
}

void JsChannel::cancel() {
  cancelled_->store(true);
  release();
}

void JsChannel::unref(Napi::Env env) {
  if (usable()) function_.Unref(env);
}

void JsChannel::ref(Napi::Env env) {
  if (usable()) function_.Ref(env);
}

std::shared_ptr<CallbackCall> CallbackCall::create(Napi::Env env, Napi::Function function, const char* resourceName,
                                                   Ending ending, std::shared_ptr<const EngineLife> life) {
  std::shared_ptr<CallbackCall> made(new CallbackCall());
  made->channel_ = JsChannel::create(env, function, resourceName);
  made->ending_ = ending;
  made->life_ = life != nullptr ? std::move(life) : detail::MethodCallScope::currentLife();
  made->queued_ = std::make_shared<QueuedAnswers>();
  made->queued_->env = env;
  made->queued_->thread = std::this_thread::get_id();
  made->channel_->unref(env);
  return made;
}

void CallbackCall::call(JsChannel::Call call, bool last) {
  if (closed_.load()) return;
  // Work that the engine finishes after the host disposed of it (the rest
  // of the call that the disposing JavaScript ran in) answers with the
  // dispose error.
  if (life_ != nullptr && life_->disposed()) return answerDisposed();
  if (last && closed_.exchange(true)) return;
  queue(std::move(call));
  if (last) channel_->release();
}

void CallbackCall::queue(JsChannel::Call call) {
  // Node takes a thread-safe function's reference only on its own thread;
  // every answer of the engine's sequences and exports is given there.
  if (std::this_thread::get_id() != queued_->thread) {
    channel_->blockingCall(std::move(call));
    return;
  }
  if (queued_->count++ == 0) channel_->ref(Napi::Env(queued_->env));
  std::weak_ptr<JsChannel> weakChannel = channel_;
  auto delivered = [queued = queued_, weakChannel] {
    if (--queued->count > 0) return;
    if (auto channel = weakChannel.lock()) channel->unref(Napi::Env(queued->env));
  };
  const bool made = channel_->blockingCall(
      [call = std::move(call), delivered](Napi::Env env, Napi::Function function) {
        try {
          call(env, function);
        } catch (...) {
          delivered();  // the host's function threw
          throw;
        }
        delivered();
      });
  if (!made) delivered();
}

void CallbackCall::answerDisposed() {
  if (closed_.exchange(true)) return;
  queue([](Napi::Env env, Napi::Function function) {
    function.Call({moduleError(env, qor::ErrorId::BINDING_ENGINE_DISPOSED, kDisposedMessage).Value()});
  });
  channel_->release();
}

void CallbackCall::close() {
  if (closed_.exchange(true)) return;
  channel_->release();
}

CallbackCall::~CallbackCall() {
  const bool outstanding = ending_ == Ending::LastCall || (life_ != nullptr && !life_->alive());
  if (outstanding) answerDisposed();
  channel_->release();
}

namespace detail {

PendingCall::PendingCall(Napi::Env env, const char* resourceName, std::shared_ptr<Napi::Promise::Deferred> deferred,
                         std::shared_ptr<const EngineLife> life)
    : channel_(JsChannel::create(env, Napi::Function::New(env, [](const Napi::CallbackInfo&) {}), resourceName)),
      deferred_(std::move(deferred)),
      life_(std::move(life)) {}

void PendingCall::complete(std::function<void(Napi::Env, Napi::Promise::Deferred&)> settle) {
  if (completed_.exchange(true)) return;
  auto deferred = deferred_;
  // A call that cannot be queued (the environment is going away) is dropped
  // together with its promise.
  // A result that the engine gives after the host disposed of it (the rest
  // of the call that the disposing JavaScript ran in) is the dispose error.
  if (life_ != nullptr && life_->disposed()) {
    settle = [](Napi::Env env, Napi::Promise::Deferred& disposedPromise) {
      disposedPromise.Reject(moduleError(env, qor::ErrorId::BINDING_ENGINE_DISPOSED, kDisposedMessage).Value());
    };
  }
  channel_->blockingCall(
      [deferred, settle = std::move(settle)](Napi::Env env, Napi::Function) { settle(env, *deferred); });
  channel_->release();
}

thread_local MethodCallScope* MethodCallScope::current_ = nullptr;

std::shared_ptr<const EngineLife> MethodCallScope::currentLife() {
  if (current_ == nullptr || current_->life_ == nullptr) return nullptr;
  return *current_->life_;
}

void MethodCallScope::notePromise(const std::shared_ptr<Napi::Promise::Deferred>& deferred,
                                  const std::shared_ptr<PendingCall>& pending) {
  MethodCallScope* scope = current_;
  if (scope == nullptr || scope->deferred_ != nullptr) return;
  scope->deferred_ = deferred;
  scope->pending_ = pending;
}

Napi::Value MethodCallScope::reject(const Napi::Error& error) {
  const Napi::Value value = error.Value();
  if (!value.IsObject()) return reject(value.ToString().Utf8Value());
  const Napi::Env env = error.Env();
  const auto object = value.As<Napi::Object>();
  const bool typeError = object.InstanceOf(env.Global().Get("TypeError").As<Napi::Function>());
  const Napi::Value code = object.Get("code");
  return reject(error.Message(), typeError, code.IsString() ? code.As<Napi::String>().Utf8Value() : std::string());
}

Napi::Value MethodCallScope::reject(std::string message, bool typeError, std::string code) {
  pending_->complete([message = std::move(message), typeError, code = std::move(code)](
                         Napi::Env jsEnv, Napi::Promise::Deferred& deferred) {
    Napi::Error error = typeError ? argumentError(jsEnv, message) : Napi::Error::New(jsEnv, message);
    if (!code.empty()) error.Set("code", Napi::String::New(jsEnv, code));
    deferred.Reject(error.Value());
  });
  return deferred_->Promise();
}

void throwIntoJavaScript(Napi::Env env, const Napi::Error& error) noexcept {
  try {
    if (error.IsEmpty()) return;
    // A refusal means that the environment is going away: nothing is left
    // to throw into.
    (void)napi_throw(env, error.Value());
  } catch (...) {
    // The error's value could not be had, for the same reason.
  }
}

void codeArgumentError(const Napi::Error& error) {
  const Napi::Value value = error.Value();
  if (!value.IsObject()) return;
  const Napi::Env env = error.Env();
  if (value.As<Napi::Object>().InstanceOf(env.Global().Get("TypeError").As<Napi::Function>())) {
    giveCode(error, qor::ErrorId::BINDING_ARGUMENT_TYPE_INVALID);
  }
}

Napi::Error internalError(Napi::Env env, const char* method, const char* what) {
  std::fprintf(stderr, "[dravik_native] Warning: %s failed inside the engine: %s\n", method, what);
  return catalogueError(env, qor::ErrorId::BINDING_INTERNAL_ERROR);
}

PendingCall::~PendingCall() {
  if (completed_.load()) return;
  // The engine dropped the completion without calling it: its work was still
  // outstanding when the engine was destroyed.
  complete([](Napi::Env env, Napi::Promise::Deferred& deferred) {
    deferred.Reject(moduleError(env, qor::ErrorId::BINDING_ENGINE_DISPOSED, kDisposedMessage).Value());
  });
}

}  // namespace detail

}  // namespace dravik_native
