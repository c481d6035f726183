#include "engine/serialize/text_envelope.h"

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
  std::string out;
  out.reserve(prefix.size() + (length + 2) / 3 * 4);
  out.append(prefix);
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
    out.push_back(kAlphabet[b0 >> 2]);
    out.push_back(kAlphabet[((b0 & 3u) << 4) | (b1 >> 4)]);
    out.push_back(kAlphabet[((b1 & 15u) << 2) | (b2 >> 6)]);
    out.push_back(kAlphabet[b2 & 63u]);
  }
  const std::size_t rest = length - i;
  if (rest == 1) {
    const unsigned b0 = data[i];
    out.push_back(kAlphabet[b0 >> 2]);
    out.push_back(kAlphabet[(b0 & 3u) << 4]);
    out.append("==");
  } else if (rest == 2) {
    const unsigned b0 = data[i], b1 = data[i + 1];
    out.push_back(kAlphabet[b0 >> 2]);
    out.push_back(kAlphabet[((b0 & 3u) << 4) | (b1 >> 4)]);
    out.push_back(kAlphabet[(b1 & 15u) << 2]);
    out.push_back('=');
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
  out.reserve(out.size() + valid / 4 * 3 + 2);
  auto sextet = [&](std::size_t index) -> unsigned { return kDecodeTable[static_cast<unsigned char>(text[index])]; };
  using Byte = typename Bytes::value_type;
  std::size_t i = 0;
  for (; i + 4 <= valid; i += 4) {
    const unsigned s0 = sextet(i), s1 = sextet(i + 1), s2 = sextet(i + 2), s3 = sextet(i + 3);
    out.push_back(static_cast<Byte>(((s0 << 2) | (s1 >> 4)) & 0xFFu));
    out.push_back(static_cast<Byte>(((s1 << 4) | (s2 >> 2)) & 0xFFu));
    out.push_back(static_cast<Byte>(((s2 << 6) | s3) & 0xFFu));
  }
  const std::size_t rest = valid - i;
  if (rest >= 2) {
    const unsigned s0 = sextet(i), s1 = sextet(i + 1);
    out.push_back(static_cast<Byte>(((s0 << 2) | (s1 >> 4)) & 0xFFu));
    if (rest == 3) {
      const unsigned s2 = sextet(i + 2);
      out.push_back(static_cast<Byte>(((s1 << 4) | (s2 >> 2)) & 0xFFu));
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
