/*
 * Binds ALSA's functions by name into one table of function pointers, which `get` hands out, or
 * null with the reason in `unavailableReason`; both read the same result of the one-time binding.
 * AlsaQuietThread swaps the calling thread's error handler for one that discards messages and puts
 * the earlier one back when it is destroyed.
 */
#include "engine/audio/alsa_library.h"

#include <string>

#include "engine/utils/process_library.h"

namespace qor::audio {

namespace {

// What ALSA keeps for the process (its parsed configuration, reached from
// its own globals) stays with the library until the process ends.
bool bindAll(const utils::ProcessLibrary& library, AlsaLibrary& alsa, std::string& missing) {
  // The chain stops at the first name that fails to bind, so the functions after it are not tried.
  const bool complete =
      library.bind("snd_pcm_open", alsa.open, missing) && library.bind("snd_pcm_set_params", alsa.setParams, missing) &&
      library.bind("snd_pcm_get_params", alsa.getParams, missing) &&
      library.bind("snd_pcm_writei", alsa.writeInterleaved, missing) &&
      library.bind("snd_pcm_recover", alsa.recover, missing) && library.bind("snd_pcm_wait", alsa.wait, missing) &&
      library.bind("snd_pcm_delay", alsa.delay, missing) && library.bind("snd_pcm_drop", alsa.drop, missing) &&
      library.bind("snd_pcm_close", alsa.close, missing) && library.bind("snd_strerror", alsa.describe, missing);
  // The result is dropped and the name goes to a string of its own: a library without this
  // function still counts as complete. Callers test the pointer before use.
  std::string optional;
  library.bind("snd_lib_error_set_local", alsa.setThreadErrorHandler, optional);
  return complete;
}

const utils::BoundFunctions<AlsaLibrary>& loaded() { return utils::boundOnce<AlsaLibrary, bindAll>(); }

void ignoreMessage(const char*, int, const char*, int, const char*, va_list) {}

}  // namespace

const AlsaLibrary* AlsaLibrary::get() { return loaded().table; }

const std::string& AlsaLibrary::unavailableReason() { return loaded().reason; }

std::string AlsaLibrary::reason(int error) const {
  const char* words = describe(error);
  // A null or empty text falls back to the number: -5 gives "error -5".
  return words != nullptr && *words != '\0' ? std::string(words) : "error " + std::to_string(error);
}

// The handler belongs to a thread, so the guard must be destroyed on the thread that made it, and
// nested guards in reverse order.
AlsaQuietThread::AlsaQuietThread(const AlsaLibrary& alsa) : alsa_(alsa) {
  if (alsa_.setThreadErrorHandler != nullptr) previous_ = alsa_.setThreadErrorHandler(&ignoreMessage);
}

AlsaQuietThread::~AlsaQuietThread() {
  if (alsa_.setThreadErrorHandler != nullptr) alsa_.setThreadErrorHandler(previous_);
}

}  // namespace qor::audio
