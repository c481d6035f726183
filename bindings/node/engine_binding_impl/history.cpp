// Undo and redo on the active history, switching histories, and the
// notifications of the history and the editor.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "api/editing_types.h"
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "bindings/node/engine_binding_impl/subscription_channel.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Registers the channel under the engine's subscription id; the channel is
// released as the block-event channels are (see Subscribe).
Napi::Value keepSubscription(Napi::Env env, std::map<std::uint32_t, std::shared_ptr<JsChannel>>& subscriptions,
                             qor::Subscription id, std::shared_ptr<JsChannel> channel) {
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(env, id);
}

}  // namespace

// A step or a switch that cannot be restored throws the engine error with
// its id as `code`, as every engine error does ("EDITOR.HISTORY_STEP_NOT_RESTORED",
// "EDITOR.HISTORY_NOT_ACTIVATED"), which a host tells from other failures.
Napi::Value EngineWrapper::Undo(const Napi::CallbackInfo& info) {
  return undefinedResult(info.Env(), engineOrThrow(info.Env()).undo());
}

Napi::Value EngineWrapper::Redo(const Napi::CallbackInfo& info) {
  return undefinedResult(info.Env(), engineOrThrow(info.Env()).redo());
}

Napi::Value EngineWrapper::CanUndo(const Napi::CallbackInfo& info) {
  return booleanResult(info.Env(), engineOrThrow(info.Env()).canUndo());
}

Napi::Value EngineWrapper::CanRedo(const Napi::CallbackInfo& info) {
  return booleanResult(info.Env(), engineOrThrow(info.Env()).canRedo());
}

Napi::Value EngineWrapper::AddUndoStep(const Napi::CallbackInfo& info) {
  return undefinedResult(info.Env(), engineOrThrow(info.Env()).addUndoStep());
}

Napi::Value EngineWrapper::RemoveUndoStep(const Napi::CallbackInfo& info) {
  return undefinedResult(info.Env(), engineOrThrow(info.Env()).removeUndoStep());
}

Napi::Value EngineWrapper::GetActiveHistory(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), engineOrThrow(info.Env()).getActiveHistory());
}

Napi::Value EngineWrapper::SetActiveHistory(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "History block ID expected");
  return undefinedResult(info.Env(), api.setActiveHistory(toId(info[0], "the history id")));
}

Napi::Value EngineWrapper::SubscribeToHistoryWithKind(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "HistoryCallback");
  const qor::Subscription id =
      api.subscribeToHistoryWithKind([channel = channel.get()](qor::editor::HistoryUpdate update) {
        const auto kind = static_cast<std::uint32_t>(update);
        channel->nonBlockingCall([kind](Napi::Env env, Napi::Function callback) {
          callSubscriber(callback, {Napi::Number::New(env, kind)});
        });
      });
  return keepSubscription(info.Env(), subscriptions, id, std::move(channel));
}


Napi::Value EngineWrapper::SubscribeToEditorState(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "EditorStateCallback");
  const qor::Subscription id = api.subscribeToEditorState([channel = channel.get()]() {
    channel->nonBlockingCall([](Napi::Env, Napi::Function callback) { callSubscriber(callback, {}); });
  });
  return keepSubscription(info.Env(), subscriptions, id, std::move(channel));
}

Napi::Value EngineWrapper::SubscribeToSelectionChange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "SelectionChangeCallback");
  const qor::Subscription id = api.subscribeToSelectionChange([channel = channel.get()]() {
    channel->nonBlockingCall([](Napi::Env, Napi::Function callback) { callSubscriber(callback, {}); });
  });
  return keepSubscription(info.Env(), subscriptions, id, std::move(channel));
}

Napi::Value EngineWrapper::SubscribeToBlockClicked(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "BlockClickedCallback");
  const qor::Subscription id = api.subscribeToBlockClicked([channel = channel.get()](Block block) {
    channel->nonBlockingCall([block](Napi::Env env, Napi::Function callback) {
      callSubscriber(callback, {blockToNapiValue(env, block)});
    });
  });
  return keepSubscription(info.Env(), subscriptions, id, std::move(channel));
}

Napi::Value EngineWrapper::SubscribeToCarouselPageChange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "CarouselPageChangeCallback");
  const qor::Subscription id = api.subscribeToCarouselPageChange([channel = channel.get()](unsigned int page) {
    channel->nonBlockingCall([page](Napi::Env env, Napi::Function callback) {
      callSubscriber(callback, {blockToNapiValue(env, static_cast<Block>(page))});
    });
  });
  return keepSubscription(info.Env(), subscriptions, id, std::move(channel));
}

}  // namespace dravik_native
