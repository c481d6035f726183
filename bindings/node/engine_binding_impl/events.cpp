// Event subscriptions: block events delivered to JavaScript callbacks.
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"
#include "bindings/node/engine_binding_impl/subscription_channel.h"

namespace dravik_native {

namespace {

// One block event as the binding carries it to the JavaScript thread.
struct EventRecord {
  Block block;
  std::uint8_t kind;  // 0 created, 1 updated, 2 destroyed
};

const char* eventTypeName(std::uint8_t kind) {
  switch (kind) {
    case 0:
      return "Created";
    case 1:
      return "Updated";
    case 2:
      return "Destroyed";
    default:
      return "Unknown";
  }
}

}  // namespace

void callSubscriber(Napi::Function callback, std::initializer_list<napi_value> arguments) { callback.Call(arguments); }

std::shared_ptr<JsChannel> makeSubscriptionChannel(Napi::Env env, Napi::Function callback, const char* resourceName) {
  auto channel = JsChannel::create(env, callback, resourceName);
  channel->unref(env);
  return channel;
}

Napi::Value EngineWrapper::Subscribe(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::Function}, "Block array and callback function expected");
  const std::vector<Block> blocks = napiArrayToBlocks(info[0].As<Napi::Array>());
  auto channel = makeSubscriptionChannel(info.Env(), info[1].As<Napi::Function>(), "Subscribe");

  // The engine registration is removed before the channel is released
  // (unsubscribe, dispose, destruction); the channel also refuses calls once
  // Node has finalized its function.
  const qor::Subscription id =
      api.subscribe(blocks, [channel = channel.get()](const std::vector<qor::BlockEvent>& events) {
        std::vector<EventRecord> records;
        records.reserve(events.size());
        for (const qor::BlockEvent& event : events) {
          records.push_back(EventRecord{event.block, static_cast<std::uint8_t>(event.type)});
        }
        channel->nonBlockingCall([records = std::move(records)](Napi::Env env, Napi::Function callback) {
          auto array = newNapiArray(env, records.size());
          for (std::size_t i = 0; i < records.size(); ++i) {
            auto object = Napi::Object::New(env);
            object.Set("block", blockToNapiValue(env, records[i].block));
            object.Set("type", Napi::String::New(env, eventTypeName(records[i].kind)));
            array.Set(static_cast<std::uint32_t>(i), object);
          }
          callSubscriber(callback, {array});
        });
      });

  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::SubscribeToBlockState(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::Function}, "Block IDs array and callback expected");
  const std::vector<Block> blocks = napiArrayToBlocks(info[0].As<Napi::Array>());
  auto channel = makeSubscriptionChannel(info.Env(), info[1].As<Napi::Function>(), "BlockStateCallback");

  // Released as the block-event channels are (see Subscribe).
  const qor::Subscription id = api.subscribeToBlockState(blocks, [channel = channel.get()](const std::vector<Block>& changed) {
    channel->nonBlockingCall([changed](Napi::Env env, Napi::Function callback) {
      callSubscriber(callback, {blocksToNapiArray(env, changed)});
    });
  });

  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::SubscribeToSettings(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "SettingsCallback");
  // Released as the block-event channels are (see Subscribe).
  const qor::Subscription id = api.subscribeToSettings([channel = channel.get()]() {
    channel->nonBlockingCall([](Napi::Env, Napi::Function callback) { callSubscriber(callback, {}); });
  });
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::SubscribeToZoomLevel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback function expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "SubscribeToZoomLevel");
  // Released as the block-event channels are (see Subscribe).
  const qor::Subscription id = api.subscribeToZoomLevel([channel = channel.get()]() {
    channel->nonBlockingCall([](Napi::Env, Napi::Function callback) { callSubscriber(callback, {}); });
  });
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::SubscribeToActiveSceneChange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback function expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "SubscribeToActiveSceneChange");
  // Released as the block-event channels are (see Subscribe).
  const qor::Subscription id = api.subscribeToActiveSceneChange([channel = channel.get()]() {
    channel->nonBlockingCall([](Napi::Env, Napi::Function callback) { callSubscriber(callback, {}); });
  });
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::SubscribeToRoleChange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = makeSubscriptionChannel(info.Env(), info[0].As<Napi::Function>(), "RoleChangeCallback");
  const qor::Subscription id = api.subscribeToRoleChange([channel = channel.get()](const std::string& role) {
    channel->nonBlockingCall([role](Napi::Env env, Napi::Function callback) {
      callSubscriber(callback, {stringToNapiValue(env, role)});
    });
  });
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

Napi::Value EngineWrapper::Unsubscribe(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Subscription ID expected");
  const auto id = toId(info[0], "the subscription id");
  // An id the engine does not know is no error.
  (void)api.unsubscribe(id);
  if (const auto found = subscriptions.find(id); found != subscriptions.end()) {
    if (found->second) found->second->cancel();
    subscriptions.erase(found);
  }
  return info.Env().Undefined();
}

}  // namespace dravik_native
