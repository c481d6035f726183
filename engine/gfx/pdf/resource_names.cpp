#include "engine/gfx/pdf/resource_names.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {

namespace {

// Where dictionaries nest no deeper in the objects Cairo writes.
constexpr int kDeepest = 8;

class RepeatBlanker {
 public:
  explicit RepeatBlanker(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

  // Blanks the repeats of the /XObject dictionaries in `dict` and in the
  // dictionaries it holds.
  void visit(const PdfDictionaryText& dict, int depth) {
    if (depth > kDeepest) return;
    for (const PdfEntry& entry : dict.entries) {
      if (!entry.value.starts_with("<<")) continue;
      const auto inner = readPdfDictionary(entry.value);
      if (!inner) continue;
      if (entry.key == "/XObject") {
        blankRepeats(*inner);
      } else {
        visit(*inner, depth + 1);
      }
    }
  }

 private:
  // A list of names and references keeps the first entry of each name.
  void blankRepeats(const PdfDictionaryText& dict) {
    if (!std::all_of(dict.entries.begin(), dict.entries.end(),
                     [](const PdfEntry& entry) { return pdfReference(entry.value).has_value(); })) {
      return;
    }
    const char* file = reinterpret_cast<const char*>(bytes_.data());
    std::set<std::string_view> seen;
    for (const PdfEntry& entry : dict.entries) {
      if (seen.insert(entry.key).second) continue;
      const char* end = entry.value.data() + entry.value.size();
      if (entry.key.data() < file || end > file + bytes_.size()) continue;
      std::fill(bytes_.begin() + (entry.key.data() - file), bytes_.begin() + (end - file), std::uint8_t(' '));
    }
  }

  std::span<std::uint8_t> bytes_;
};

}  // namespace

void blankRepeatedResourceNames(std::span<std::uint8_t> bytes, const OriginalObjects& objects) {
  RepeatBlanker blanker(bytes);
  for (const PdfObjectId& object : objects.objects()) {
    const auto body = objects.body(object);
    // Only an object whose bytes name the key is read (its stream's bytes
    // may name it too, which costs only the reading).
    if (!body || body->find("/XObject") == std::string_view::npos) continue;
    if (const auto dict = readPdfDictionary(*body)) blanker.visit(*dict, 0);
  }
}

}  // namespace qor::gfx
