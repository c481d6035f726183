// A JavaScript string read a chunk at a time (types::TextChunks), so
// that a document of hundreds of megabytes is not copied whole into the
// engine before it is read. Valid while the call that made it runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <napi.h>

#include "api/qor_scenes_api.h"

namespace dravik_native {

class HostText {
 public:
  explicit HostText(const Napi::Value& string);
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  // The chunks, read through this object.
  const qor::types::TextChunks& chunks() const { return chunks_; }

 private:
  std::string_view read(std::size_t from, std::size_t count);
  std::size_t writeWhole(const std::function<char*(std::size_t)>& room) const;

  Napi::Value string_;
  // String.prototype.slice, found on the first read.
  Napi::Function slice_;
  // The UTF-8 of the last chunk read.
  std::string chunk_;
  qor::types::TextChunks chunks_;
};

}  // namespace dravik_native
