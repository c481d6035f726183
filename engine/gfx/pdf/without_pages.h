// The PDF document of an export that has no page to show: a catalogue
// whose page tree is empty, with the title and creator that a document
// with pages carries.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qor::gfx {

// The document's bytes, which depend only on the arguments (UTF-8 texts;
// empty ones are left out). Fails with a message when it cannot be written.
std::expected<std::vector<std::uint8_t>, std::string> writePdfWithoutPages(const std::string& title,
                                                                           const std::string& creator);

}  // namespace qor::gfx
