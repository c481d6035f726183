#pragma once

#include <cstdint>

namespace qor::audio {

// How the audio context of an engine is created: Offline opens no output
// device (its mix is only read offline, by exports); Device plays through an
// output device thread.
enum class AudioContextType : std::uint32_t { Offline = 0, Device = 1 };

}  // namespace qor::audio
