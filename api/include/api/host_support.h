// Process helpers the engine shares with its hosts: ending the process on a
// broken invariant (a programming fault, never bad input), and the hint that
// asks for huge pages for a large buffer about to be filled.
#pragma once

#include <cstddef>
#include <string_view>

namespace qor::host {

// Prints the message and a line break on standard error, then ends the
// process.
[[noreturn]] void abortWithMessage(std::string_view message);

// Asks for huge pages for the whole 2 MiB blocks of [data, data + size)
// that nothing has touched yet; only a hint.
void adviseHugePages(void* data, std::size_t size) noexcept;

}  // namespace qor::host
