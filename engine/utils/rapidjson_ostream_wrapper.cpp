#include "engine/utils/rapidjson_ostream_wrapper.h"

#include <ostream>
#include <streambuf>

namespace qor::utils {

void writeJsonBlock(std::ostream& stream, const char* data, std::size_t size) {
  stream.write(data, static_cast<std::streamsize>(size));
}

void writeJsonBlockNoThrow(std::ostream& stream, const char* data, std::size_t size) noexcept {
  try {
    stream.write(data, static_cast<std::streamsize>(size));
  } catch (...) {
    // A stream that throws on failure has recorded it in its state.
  }
}

void flushJsonStream(std::ostream& stream) { stream.flush(); }

}  // namespace qor::utils

#ifdef QOR_RAPIDJSON_ADDRESS_SANITIZER
namespace rapidjson {
// The one copy of the writers' members that the instrumented build's units
// call (see the header).
template class Writer<BasicOStreamWrapper<std::ostream>>;
template class PrettyWriter<BasicOStreamWrapper<std::ostream>>;
}  // namespace rapidjson
#endif
