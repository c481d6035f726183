// A stream buffer that turns the JSON text written through it into a
// "QOR1" envelope as it arrives: the text is never held whole, only the
// envelope grows.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/types/kept_text.h"

namespace qor::serialize {

class QOR1TextStream : public std::streambuf {
 public:
  // `expectedSize` is a guess of the text's length: that much envelope is
  // reserved (and only touched as it is written).
  explicit QOR1TextStream(std::size_t expectedSize);
  // The same, writing the envelope into the kept block of `into` (its
  // text replaced), which finishKept() hands back.
  explicit QOR1TextStream(types::KeptText into);
  QOR1TextStream(const QOR1TextStream&) = delete;
  QOR1TextStream& operator=(const QOR1TextStream&) = delete;

  // The envelope of everything written, as encodeQOR1String gives it; the
  // stream takes nothing more afterwards.
  std::string finish();
  // The same for a stream writing into a kept block.
  types::KeptText finishKept();

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;

 private:
  // Encodes the whole groups of three bytes in the put area and keeps the
  // rest at its start.
  void drain();
  // Appends the Base64 of `length` bytes, padded when `length` is not a
  // multiple of three (the last piece only).
  void append(const char* data, std::size_t length);

  // Whatever is in the put area goes out, the rest padded.
  void flush();

  std::vector<char> input_;
  std::string envelope_;
  types::KeptText kept_;
  bool intoKept_ = false;
};

}  // namespace qor::serialize
