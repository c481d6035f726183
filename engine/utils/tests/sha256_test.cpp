/*
 * Compares SHA-256 digests, written as lowercase hex, with known values for an empty, a three-byte
 * and a 56-byte text.
 */
#include "engine/utils/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace qor::utils {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    // The high four bits go first, so 0xe3 becomes "e3" and 32 bytes give 64 characters.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(Sha256, KnownDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    // size() leaves out the terminating null, so "abc" is hashed as 3 bytes.
    EXPECT_EQ(hex(sha256(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size())), c.digest) << c.text;
  }
}

}  // namespace
}  // namespace qor::utils
