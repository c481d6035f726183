// SHA-256 (FIPS 180-4) of a byte range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::utils {

std::array<std::uint8_t, 32> sha256(const std::uint8_t* data, std::size_t length);

}  // namespace qor::utils
