// Strings whose characters live outside the JavaScript heap.
#include "bindings/node/engine_binding_impl/external_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

// Strings over outside buffers are an addition of recent Node-API versions;
// the declaration is weak so that the module still loads in a runtime
// without them and copies instead.
extern "C" NAPI_EXTERN napi_status NAPI_CDECL node_api_create_external_string_latin1(
    napi_env env, char* str, size_t length, node_api_basic_finalize finalize_callback, void* finalize_hint,
    napi_value* result, bool* copied) __attribute__((weak));

namespace dravik_native {

namespace {

// Below this size a copy costs less than the bookkeeping of an outside
// buffer, and short strings keep no large allocation alive.
constexpr std::size_t kExternalTextMinimum = std::size_t{64} << 10;

// The runtime passes the characters as `data` and the owning string as
// `hint`.
void freeExternalText(node_api_basic_env env, void* /*data*/, void* hint) {
  auto* text = static_cast<std::string*>(hint);
  std::int64_t total = 0;
  (void)napi_adjust_external_memory(env, -static_cast<std::int64_t>(text->capacity()), &total);
  delete text;
}

Napi::Value copiedAsciiText(Napi::Env env, std::string_view text) {
  napi_value value = nullptr;
  NAPI_THROW_IF_FAILED(env, napi_create_string_latin1(env, text.data(), text.size(), &value), Napi::Value());
  return Napi::Value(env, value);
}

// The block of a kept text that a string owns: its room, for its release,
// and the text's size, the memory the runtime was told of.
struct KeptTextBlock {
  std::size_t reserved = 0;
  std::size_t size = 0;
};

void freeKeptText(node_api_basic_env env, void* data, void* hint) {
  auto* block = static_cast<KeptTextBlock*>(hint);
  std::int64_t total = 0;
  (void)napi_adjust_external_memory(env, -static_cast<std::int64_t>(block->size), &total);
  qor::types::releaseKeptText(static_cast<char*>(data), block->reserved);
  delete block;
}

}  // namespace

Napi::Value takeAsciiText(Napi::Env env, std::string&& text) {
  if (text.size() < kExternalTextMinimum || node_api_create_external_string_latin1 == nullptr) {
    Napi::Value value = copiedAsciiText(env, text);
    text.clear();
    return value;
  }
  auto owned = std::make_unique<std::string>(std::move(text));
  text.clear();
  // The runtime learns of the memory the string holds, so that it collects
  // strings nobody uses before many such buffers pile up; freeExternalText
  // takes the amount back.
  const auto bytes = static_cast<std::int64_t>(owned->capacity());
  std::int64_t total = 0;
  (void)napi_adjust_external_memory(env, bytes, &total);
  napi_value value = nullptr;
  bool copied = false;
  const napi_status status = node_api_create_external_string_latin1(env, owned->data(), owned->size(),
                                                                     freeExternalText, owned.get(), &value, &copied);
  if (status != napi_ok) {
    // Nothing was created and the buffer is still ours: copy it instead.
    (void)napi_adjust_external_memory(env, -bytes, &total);
    return copiedAsciiText(env, *owned);
  }
  // The string owns the buffer now; when the runtime copied it, it has
  // already called freeExternalText.
  (void)owned.release();
  return Napi::Value(env, value);
}

Napi::Value takeAsciiText(Napi::Env env, qor::types::KeptText&& text) {
  qor::types::KeptText owned = std::move(text);
  if (owned.size() < kExternalTextMinimum || node_api_create_external_string_latin1 == nullptr) {
    return copiedAsciiText(env, owned.view());
  }
  auto block = std::make_unique<KeptTextBlock>(KeptTextBlock{owned.reserved(), owned.size()});
  const auto bytes = static_cast<std::int64_t>(block->size);
  std::int64_t total = 0;
  (void)napi_adjust_external_memory(env, bytes, &total);
  char* data = owned.detach();
  napi_value value = nullptr;
  bool copied = false;
  const napi_status status = node_api_create_external_string_latin1(env, data, block->size, freeKeptText,
                                                                     block.get(), &value, &copied);
  if (status != napi_ok) {
    // Nothing was created and the block is still ours: copy it instead.
    (void)napi_adjust_external_memory(env, -bytes, &total);
    owned = qor::types::KeptText::adopt(data, block->size, block->reserved);
    return copiedAsciiText(env, owned.view());
  }
  // The string owns the block now; when the runtime copied it, it has
  // already called freeKeptText.
  (void)block.release();
  return Napi::Value(env, value);
}

}  // namespace dravik_native
