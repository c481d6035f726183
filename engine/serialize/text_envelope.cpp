#include "engine/serialize/text_envelope.h"

#include <algorithm>
#include <array>

namespace qor::serialize {
namespace {

constexpr std::string_view kQOR1Prefix = "QOR1";
constexpr std::string_view kQOR2Prefix = "QOR2";

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) {
    entry = kNotInAlphabet;
  }
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

std::string encodeWithPrefix(std::string_view prefix, const std::uint8_t* data, std::size_t length) {
  // Sized once and written in place: documents run to hundreds of megabytes.
  std::string out(prefix.size() + (length + 2) / 3 * 4, '=');
  std::copy(prefix.begin(), prefix.end(), out.begin());
  char* to = out.data() + prefix.size();
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, to += 4) {
    const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
    to[0] = kAlphabet[b0 >> 2];
    to[1] = kAlphabet[((b0 & 3u) << 4) | (b1 >> 4)];
    to[2] = kAlphabet[((b1 & 15u) << 2) | (b2 >> 6)];
    to[3] = kAlphabet[b2 & 63u];
  }
  const std::size_t rest = length - i;
  if (rest == 1) {
    const unsigned b0 = data[i];
    to[0] = kAlphabet[b0 >> 2];
    to[1] = kAlphabet[(b0 & 3u) << 4];
  } else if (rest == 2) {
    const unsigned b0 = data[i], b1 = data[i + 1];
    to[0] = kAlphabet[b0 >> 2];
    to[1] = kAlphabet[((b0 & 3u) << 4) | (b1 >> 4)];
    to[2] = kAlphabet[(b1 & 15u) << 2];
  }
  return out;
}

// Appends the decoded bytes of `text` to `out` (a byte container).
template <typename Bytes>
void decodeInto(std::string_view text, Bytes& out) {
  std::size_t valid = 0;
  while (valid < text.size() && kDecodeTable[static_cast<unsigned char>(text[valid])] != kNotInAlphabet) {
    ++valid;
  }
  const std::size_t groups = valid / 4;
  const std::size_t rest = valid - groups * 4;
  const std::size_t start = out.size();
  out.resize(start + groups * 3 + (rest >= 2 ? rest - 1 : 0));
  using Byte = typename Bytes::value_type;
  Byte* to = out.data() + start;
  auto sextet = [&](std::size_t index) -> unsigned { return kDecodeTable[static_cast<unsigned char>(text[index])]; };
  std::size_t i = 0;
  for (; i + 4 <= valid; i += 4, to += 3) {
    const unsigned s0 = sextet(i), s1 = sextet(i + 1), s2 = sextet(i + 2), s3 = sextet(i + 3);
    to[0] = static_cast<Byte>(((s0 << 2) | (s1 >> 4)) & 0xFFu);
    to[1] = static_cast<Byte>(((s1 << 4) | (s2 >> 2)) & 0xFFu);
    to[2] = static_cast<Byte>(((s2 << 6) | s3) & 0xFFu);
  }
  if (rest >= 2) {
    const unsigned s0 = sextet(i), s1 = sextet(i + 1);
    to[0] = static_cast<Byte>(((s0 << 2) | (s1 >> 4)) & 0xFFu);
    if (rest == 3) {
      const unsigned s2 = sextet(i + 2);
      to[1] = static_cast<Byte>(((s1 << 4) | (s2 >> 2)) & 0xFFu);
    }
  }
}

}  // namespace

std::string encodeBase64(const std::uint8_t* data, std::size_t length) {
  return encodeWithPrefix({}, data, length);
}

std::string decodeBase64(std::string_view text) {
  std::string out;
  decodeInto(text, out);
  return out;
}

std::string encodeQOR1String(std::string_view text) {
  return encodeWithPrefix(kQOR1Prefix, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string decodeQOR1String(std::string_view text) {
  if (!text.starts_with(kQOR1Prefix)) {
    return std::string(text);
  }
  return decodeBase64(text.substr(kQOR1Prefix.size()));
}

std::string encodeQOR2String(std::span<const std::uint8_t> compressed) {
  return encodeWithPrefix(kQOR2Prefix, compressed.data(), compressed.size());
}

std::optional<std::vector<std::uint8_t>> decodeQOR2String(std::string_view text) {
  if (text.size() <= kQOR2Prefix.size() || !text.starts_with(kQOR2Prefix)) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  decodeInto(text.substr(kQOR2Prefix.size()), bytes);
  return bytes;
}

}  // namespace qor::serialize
