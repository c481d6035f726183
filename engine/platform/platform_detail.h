// Parsing helpers of the Linux platform service, exposed for testing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::platform::detail {

// The target of a symbolic link, however long; nothing when it cannot be read.
std::optional<std::string> readSymlink(const std::string& path);

// The folder part of an absolute file path: everything before the last "/",
// empty when there is none or it is the first character.
std::string directoryOfPath(std::string_view path);

// The virtual memory size (field 23) of a /proc/<pid>/stat text; nothing when
// it cannot be read. The command name (field 2) may hold spaces and
// parentheses, so fields are counted after its closing parenthesis.
std::optional<std::uint64_t> virtualMemoryFromStat(std::string_view stat);

// The bytes of the "MemAvailable:" line of a /proc/meminfo text (given
// there in kibibytes); nothing when the line is missing or holds no number.
std::optional<std::uint64_t> availableMemoryFromMeminfo(std::string_view meminfo);

}  // namespace qor::platform::detail
