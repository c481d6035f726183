#include "engine/audio/alsa_library.h"

#include <dlfcn.h>

#include <string>

#include "engine/platform/platform_service.h"

namespace qor::audio {

namespace {

constexpr const char* kLibraryName = "libasound.so.2";

// The outcome of loading the library: it, or why there is none.
struct Loaded {
  AlsaLibrary* library = nullptr;
  std::string reason;
};

template <typename Function>
bool bind(const platform::DynamicLibrary& library, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(library.getSymbol(name));
  if (function == nullptr && missing.empty()) missing = std::string(kLibraryName) + " has no " + name;
  return function != nullptr;
}

Loaded load() {
  // RTLD_NODELETE: the library stays mapped when the handle closes at exit,
  // so that what ALSA keeps for the process (its parsed configuration,
  // reached from its own globals) is still reachable from them, and its
  // frames keep their names, when a leak check runs at exit.
  static const platform::DynamicLibrary library(dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!library.isLoaded()) {
    const char* why = dlerror();
    return {nullptr, why != nullptr ? std::string(why) : std::string(kLibraryName) + " cannot be loaded"};
  }
  static AlsaLibrary alsa;
  std::string missing;
  const bool complete =
      bind(library, "snd_pcm_open", alsa.open, missing) && bind(library, "snd_pcm_set_params", alsa.setParams, missing) &&
      bind(library, "snd_pcm_get_params", alsa.getParams, missing) &&
      bind(library, "snd_pcm_writei", alsa.writeInterleaved, missing) &&
      bind(library, "snd_pcm_recover", alsa.recover, missing) && bind(library, "snd_pcm_wait", alsa.wait, missing) &&
      bind(library, "snd_pcm_delay", alsa.delay, missing) && bind(library, "snd_pcm_drop", alsa.drop, missing) &&
      bind(library, "snd_pcm_close", alsa.close, missing) && bind(library, "snd_strerror", alsa.describe, missing);
  std::string optional;
  bind(library, "snd_lib_error_set_local", alsa.setThreadErrorHandler, optional);
  if (!complete) return {nullptr, missing};
  return {&alsa, {}};
}

const Loaded& loaded() {
  static const Loaded outcome = load();
  return outcome;
}

void ignoreMessage(const char*, int, const char*, int, const char*, va_list) {}

}  // namespace

const AlsaLibrary* AlsaLibrary::get() { return loaded().library; }

const std::string& AlsaLibrary::unavailableReason() { return loaded().reason; }

std::string AlsaLibrary::reason(int error) const {
  const char* words = describe(error);
  return words != nullptr && *words != '\0' ? std::string(words) : "error " + std::to_string(error);
}

AlsaQuietThread::AlsaQuietThread(const AlsaLibrary& alsa) : alsa_(alsa) {
  if (alsa_.setThreadErrorHandler != nullptr) previous_ = alsa_.setThreadErrorHandler(&ignoreMessage);
}

AlsaQuietThread::~AlsaQuietThread() {
  if (alsa_.setThreadErrorHandler != nullptr) alsa_.setThreadErrorHandler(previous_);
}

}  // namespace qor::audio
