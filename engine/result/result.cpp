/*
 * Ends the process for a misused result: both entry points hand their finished text to one helper,
 * which adds a line break, writes to stderr and aborts.
 */
#include "engine/result/result.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qor::result::detail {

namespace {
[[noreturn]] void abortWith(std::string text) {
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  std::abort();
}
}  // namespace

void abortMisuse(const char* what) { abortWith(what); }

void abortValueOfError(const Error& error) {
  abortWith("Tried to use the Result of an object with error: " + error.getFullMessage());
}

}  // namespace qor::result::detail
