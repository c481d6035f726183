// Ends the process after printing a formatted message. Used only for broken
// invariants (programming faults), never for input from the host.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

namespace qor::utils {

template <typename... Args>
[[noreturn]] void abortWithMessage(fmt::format_string<Args...> format, Args&&... args) {
  std::string text = fmt::format(format, std::forward<Args>(args)...);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qor::utils
