// The few functions of the system's audio library (ALSA's libasound.so.2)
// that the output device uses, loaded at run time: nothing of it is linked
// at build time, and a machine without it has no output device. The
// library is loaded once per process and stays loaded (ALSA keeps its
// configuration and its plug-ins for the whole process).
#pragma once

#include <cstdarg>
#include <string>

namespace qor::audio {

struct AlsaLibrary {
  static constexpr const char* kName = "libasound.so.2";

  struct Pcm;           // snd_pcm_t
  using Frames = long;  // snd_pcm_sframes_t
  using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                va_list arguments);

  // The values of ALSA's enumerations used here.
  static constexpr int kPlayback = 0;     // SND_PCM_STREAM_PLAYBACK
  static constexpr int kNonBlocking = 1;  // SND_PCM_NONBLOCK
  static constexpr int kFloat32LE = 14;   // SND_PCM_FORMAT_FLOAT_LE
  static constexpr int kInterleaved = 3;  // SND_PCM_ACCESS_RW_INTERLEAVED

  int (*open)(Pcm** pcm, const char* name, int stream, int mode) = nullptr;
  int (*setParams)(Pcm* pcm, int format, int access, unsigned channels, unsigned rate, int softResample,
                   unsigned latencyMicroseconds) = nullptr;
  int (*getParams)(Pcm* pcm, unsigned long* bufferFrames, unsigned long* periodFrames) = nullptr;
  Frames (*writeInterleaved)(Pcm* pcm, const void* frames, unsigned long count) = nullptr;
  int (*recover)(Pcm* pcm, int error, int silent) = nullptr;
  int (*wait)(Pcm* pcm, int timeoutMilliseconds) = nullptr;
  int (*delay)(Pcm* pcm, Frames* frames) = nullptr;
  int (*drop)(Pcm* pcm) = nullptr;
  int (*close)(Pcm* pcm) = nullptr;
  const char* (*describe)(int error) = nullptr;  // snd_strerror
  // Present since ALSA 1.1.6: the error handler of the calling thread.
  ErrorHandler (*setThreadErrorHandler)(ErrorHandler handler) = nullptr;

  // The library, or null when it cannot be loaded or lacks a function.
  static const AlsaLibrary* get();
  // Why `get` answers null: the loader's words, or the missing function.
  static const std::string& unavailableReason();

  // ALSA's words for one of its negative error numbers.
  std::string reason(int error) const;
};

// While it lives, ALSA's messages on the calling thread go nowhere: the
// engine reports a device that does not open as its own error, and a
// machine without sound card would otherwise print ALSA's reasons on every
// attempt.
class AlsaQuietThread {
 public:
  explicit AlsaQuietThread(const AlsaLibrary& alsa);
  ~AlsaQuietThread();
  AlsaQuietThread(const AlsaQuietThread&) = delete;
  AlsaQuietThread& operator=(const AlsaQuietThread&) = delete;

 private:
  const AlsaLibrary& alsa_;
  AlsaLibrary::ErrorHandler previous_ = nullptr;
};

}  // namespace qor::audio
