// Zeroed memory for the pixels of bitmaps. Small blocks come from calloc.
// Large ones (a page-sized surface and up) are mapped from the system on
// their own and, where the system offers them, asked to be backed by huge
// pages: the first pass over a fresh surface (its background) then takes a
// fault per two megabytes instead of one per four kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::gfx {

// Blocks of this size and up are mapped.
inline constexpr std::size_t kMappedPixelMemory = std::size_t{2} << 20;

// `size` zeroed bytes (at least malloc's alignment), or null when the
// memory cannot be had.
std::uint8_t* allocatePixelMemory(std::size_t size) noexcept;
// Gives back a block of allocatePixelMemory(size). Null is ignored.
void freePixelMemory(std::uint8_t* block, std::size_t size) noexcept;

}  // namespace qor::gfx
