#include "engine/audio/alsa_library.h"

#include <dlfcn.h>

#include "engine/platform/platform_service.h"

namespace qor::audio {

namespace {

template <typename Function>
bool bind(const platform::DynamicLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.getSymbol(name));
  return function != nullptr;
}

AlsaLibrary* load() {
  static const platform::DynamicLibrary library(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL));
  if (!library.isLoaded()) return nullptr;
  static AlsaLibrary alsa;
  const bool complete =
      bind(library, "snd_pcm_open", alsa.open) && bind(library, "snd_pcm_set_params", alsa.setParams) &&
      bind(library, "snd_pcm_get_params", alsa.getParams) && bind(library, "snd_pcm_writei", alsa.writeInterleaved) &&
      bind(library, "snd_pcm_recover", alsa.recover) && bind(library, "snd_pcm_wait", alsa.wait) &&
      bind(library, "snd_pcm_delay", alsa.delay) && bind(library, "snd_pcm_drop", alsa.drop) &&
      bind(library, "snd_pcm_close", alsa.close);
  bind(library, "snd_lib_error_set_local", alsa.setThreadErrorHandler);
  return complete ? &alsa : nullptr;
}

void ignoreMessage(const char*, int, const char*, int, const char*, va_list) {}

}  // namespace

const AlsaLibrary* AlsaLibrary::get() {
  static const AlsaLibrary* const library = load();
  return library;
}

AlsaQuietThread::AlsaQuietThread(const AlsaLibrary& alsa) : alsa_(alsa) {
  if (alsa_.setThreadErrorHandler != nullptr) previous_ = alsa_.setThreadErrorHandler(&ignoreMessage);
}

AlsaQuietThread::~AlsaQuietThread() {
  if (alsa_.setThreadErrorHandler != nullptr) alsa_.setThreadErrorHandler(previous_);
}

}  // namespace qor::audio
