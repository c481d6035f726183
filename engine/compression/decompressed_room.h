// How the room of a decompression's output grows as bytes come out.
#pragma once

#include <cstddef>

namespace qor::compression {

// The room a full output holding `held` bytes grows to: twice what it holds
// (at least `least`), up to what the frame may hold (`bound`: the size it
// declares, or else `limit`); past a declared size, up to `limit`. Once it
// holds an eighth of a declared size, it grows to that size at once, which
// is never more than eight times what came out (as the first room is of the
// input): each step copies what came out into room first touched, and
// doubling all the way touched 2.6 times the size of a scene of 30,000
// pages (860 MB), this way 1.3.
std::size_t nextDecompressedRoom(std::size_t held, std::size_t bound, bool declared, std::size_t limit,
                                 std::size_t least);

}  // namespace qor::compression
