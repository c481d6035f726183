#include "engine/gfx/pdf/original_objects.h"

#include <algorithm>
#include <vector>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

constexpr long long kMostObjects = 1LL << 30;

}  // namespace

std::optional<OriginalObjects> OriginalObjects::read(std::string_view file) {
  if (!file.starts_with("%PDF-")) return std::nullopt;
  OriginalObjects objects(file);
  const std::size_t versionEnd = std::min(file.find_first_of("\r\n", 5), std::min<std::size_t>(file.size(), 16));
  objects.version_ = file.substr(5, versionEnd - 5);
  const std::size_t at = file.rfind("startxref");
  if (at == std::string_view::npos) return std::nullopt;
  ContentScanner scanner(file.substr(at + 9, 32));
  const auto offset = scanner.next();
  const auto tableAt = offset ? pdfWholeNumber(scanner.text(*offset)) : std::nullopt;
  if (!tableAt || std::size_t(*tableAt) >= at) return std::nullopt;
  if (!objects.readTable(std::size_t(*tableAt)) || !objects.placeBodies(std::size_t(*tableAt))) return std::nullopt;
  return objects;
}

// The table at `at`: its sections of entries (offset, generation, "n" for
// an object in use or "f" for a free number), then the trailer.
bool OriginalObjects::readTable(std::size_t at) {
  ContentScanner scanner(file_.substr(at));
  const auto keyword = scanner.next();
  if (!keyword || scanner.text(*keyword) != "xref") return false;
  while (true) {
    const auto first = scanner.next();
    if (!first) return false;
    if (scanner.text(*first) == "trailer") break;
    const auto count = scanner.next();
    const auto start = pdfWholeNumber(scanner.text(*first));
    const auto entries = count ? pdfWholeNumber(scanner.text(*count)) : std::nullopt;
    if (!start || !entries || *start + *entries > kMostObjects) return false;
    for (long long k = 0; k < *entries; ++k) {
      const auto offset = scanner.next();
      const auto generation = scanner.next();
      const auto kind = scanner.next();
      if (!offset || !generation || !kind) return false;
      const auto where = pdfWholeNumber(scanner.text(*offset));
      const auto gen = pdfWholeNumber(scanner.text(*generation));
      if (!where || !gen || *gen > 65535) return false;
      const std::string_view type = scanner.text(*kind);
      if (type == "f") continue;
      if (type != "n" || std::size_t(*where) >= at) return false;
      starts_[PdfObjectId{int(*start + k), int(*gen)}] = std::size_t(*where);
      highest_ = std::max(highest_, int(*start + k));
    }
  }
  const std::string_view rest = file_.substr(at + scanner.position());
  const auto trailer = readPdfDictionary(rest);
  if (!trailer || trailer->value("/Prev") || trailer->value("/XRefStm")) return false;
  trailer_ = rest.substr(trailer->begin, trailer->end - trailer->begin);
  if (const auto size = trailer->value("/Size"); size && pdfWholeNumber(*size) && *pdfWholeNumber(*size) <= kMostObjects) {
    highest_ = std::max(highest_, int(*pdfWholeNumber(*size)) - 1);
  }
  return true;
}

// Each object's body: from after its "N G obj" to where the next object
// begins (the last one's to the table). False where the table points at
// bytes that do not begin the object it names.
bool OriginalObjects::placeBodies(std::size_t tableAt) {
  std::vector<std::pair<std::size_t, PdfObjectId>> starts;
  starts.reserve(starts_.size());
  for (const auto& [object, offset] : starts_) starts.emplace_back(offset, object);
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto [begin, object] = starts[i];
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : tableAt;
    ContentScanner scanner(file_.substr(begin, end - begin));
    const auto number = scanner.next();
    const auto generation = scanner.next();
    const auto keyword = scanner.next();
    if (!number || !generation || !keyword || scanner.text(*keyword) != "obj" ||
        pdfWholeNumber(scanner.text(*number)) != object.number ||
        pdfWholeNumber(scanner.text(*generation)) != object.generation) {
      return false;
    }
    bodies_[object] = {begin + keyword->end, end};
  }
  return true;
}

std::optional<std::string_view> OriginalObjects::body(const PdfObjectId& object) const {
  const auto found = bodies_.find(object);
  if (found == bodies_.end()) return std::nullopt;
  return file_.substr(found->second.first, found->second.second - found->second.first);
}

std::vector<PdfObjectId> OriginalObjects::objects() const {
  std::vector<PdfObjectId> objects;
  objects.reserve(bodies_.size());
  for (const auto& [object, range] : bodies_) objects.push_back(object);
  return objects;
}

bool OriginalObjects::mayHoldEntry(std::string_view key, std::string_view value) const {
  for (std::size_t at = file_.find(key); at != std::string_view::npos; at = file_.find(key, at + 1)) {
    const std::size_t end = at + key.size();
    // The key as a name of its own, not the start of a longer one.
    if (end < file_.size() && isPdfRegular(file_[end])) continue;
    ContentScanner scanner(file_.substr(end, std::min<std::size_t>(64, file_.size() - end)));
    const auto token = scanner.next();
    if (token && scanner.text(*token) == value) return true;
  }
  return false;
}

std::optional<std::string_view> OriginalObjects::entry(const PdfObjectId& object, std::string_view key) const {
  const auto bytes = body(object);
  if (!bytes) return std::nullopt;
  ContentScanner scanner(*bytes);
  // Dictionaries and arrays opened so far; whether the outermost
  // dictionary's next name is a key (its keys are names; what follows a
  // value that is no name, such as the rest of a reference, is passed
  // over); whether the key was found.
  int dictionaries = 0;
  int arrays = 0;
  bool keyNext = true;
  bool found = false;
  while (const auto token = scanner.next()) {
    const std::string_view text = scanner.text(*token);
    if (dictionaries == 0 && text != "<<") break;
    if (found) return text;
    const bool outermost = dictionaries == 1 && arrays == 0;
    if (text == "<<" || text == "[") {
      (text == "<<" ? dictionaries : arrays) += 1;
    } else if (text == ">>" || text == "]") {
      (text == ">>" ? dictionaries : arrays) -= 1;
      if (dictionaries <= 0) break;
      if (dictionaries == 1 && arrays == 0) keyNext = true;
    } else if (outermost && text.starts_with('/')) {
      if (keyNext && text == key) found = true;
      keyNext = !keyNext;
    } else if (outermost) {
      keyNext = true;
    }
  }
  return std::nullopt;
}

}  // namespace qor::gfx
