#include "engine/gfx/pdf/original_objects.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <vector>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

OriginalObjects::OriginalObjects(QPDF& pdf, std::string_view file) : file_(file) {
  std::vector<std::pair<std::size_t, std::pair<int, int>>> starts;
  for (const auto& [object, entry] : pdf.getXRefTable()) {
    highest_ = std::max(highest_, object.getObj());
    if (entry.getType() == 2) compressed_.emplace(object.getObj(), object.getGen());
    if (entry.getType() != 1 || entry.getOffset() < 0 || std::size_t(entry.getOffset()) >= file.size()) continue;
    starts.emplace_back(std::size_t(entry.getOffset()), std::pair(object.getObj(), object.getGen()));
  }
  std::sort(starts.begin(), starts.end());
  // The last object ends at the table (or wherever "startxref" says it
  // begins); each other one where the next begins.
  std::size_t tableAt = file.size();
  if (const std::size_t at = file.rfind("startxref"); at != std::string_view::npos) {
    std::size_t offset = 0;
    bool digits = false;
    for (std::size_t i = at + 9; i < file.size() && i < at + 40; ++i) {
      if (file[i] >= '0' && file[i] <= '9') {
        offset = offset * 10 + std::size_t(file[i] - '0');
        digits = true;
      } else if (digits) {
        break;
      }
    }
    if (digits && offset <= file.size()) tableAt = offset;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t begin = starts[i].first;
    std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : std::max(begin, tableAt);
    if (end < begin) end = begin;
    // The body begins after the object's "N G obj".
    ContentScanner scanner(file.substr(begin, end - begin));
    std::size_t bodyAt = std::string_view::npos;
    for (int k = 0; k < 3; ++k) {
      const auto token = scanner.next();
      if (!token) break;
      if (k == 2 && scanner.text(*token) == "obj") bodyAt = begin + token->end;
    }
    if (bodyAt != std::string_view::npos) bodies_[starts[i].second] = {bodyAt, end};
  }
}

std::optional<std::string_view> OriginalObjects::body(const QPDFObjGen& object) const {
  const auto found = bodies_.find({object.getObj(), object.getGen()});
  if (found == bodies_.end()) return std::nullopt;
  return file_.substr(found->second.first, found->second.second - found->second.first);
}

bool OriginalObjects::holds(const QPDFObjGen& object) const {
  const std::pair key(object.getObj(), object.getGen());
  return bodies_.contains(key) || compressed_.contains(key);
}

bool OriginalObjects::mayHoldEntry(std::string_view key, std::string_view value) const {
  if (!compressed_.empty()) return true;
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

std::optional<std::string_view> OriginalObjects::entry(const QPDFObjGen& object, std::string_view key) const {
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
