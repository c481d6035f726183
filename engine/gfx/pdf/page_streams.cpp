/*
 * Walks a PDF from its trailer through /Root, /Pages and /Kids to list its pages, and gathers the
 * streams drawn through a page's resources. A page id from pdfPages can serve as the owner given
 * to collectContentStreams, which then calls itself for what it finds. The caller's
 * PdfContentStreams carries the set of objects met from one call to the next, so a form shared by
 * two pages is listed once.
 */
#include "engine/gfx/pdf/page_streams.h"

#include <optional>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {

namespace {

// The root is at depth 0, so a node at depth 64 is still read and one at 65 fails the walk. This
// bounds the recursion.
constexpr int kDeepestTree = 64;

// The references an array value holds, in order.
std::vector<PdfObjectId> referencesIn(std::string_view array) {
  std::vector<PdfObjectId> out;
  ContentScanner scanner(array);
  std::vector<std::string_view> last;
  while (const auto token = scanner.next()) {
    last.push_back(scanner.text(*token));
    if (last.size() < 3 || last.back() != "R") continue;
    const std::size_t n = last.size();
    // The tokens view the scanned text, so the span from the first number through the one-byte R
    // is the whole reference: in "[ 3 0 R 7 0 R ]" the first R gives "3 0 R".
    const auto begin = last[n - 3].data();
    const auto end = last[n - 1].data() + 1;
    if (const auto object = pdfReference(std::string_view(begin, std::size_t(end - begin)))) out.push_back(*object);
  }
  return out;
}

// Adds the pages under `node` depth first. A node met twice, as in a cycle, fails the walk;
// `pages` may then hold part of the list, which pdfPages drops.
bool addPages(const PdfObjectEdits& edits, const PdfObjectId& node, int depth, std::set<PdfObjectId>& seen,
              std::vector<PdfObjectId>& pages) {
  if (depth > kDeepestTree || !seen.insert(node).second) return false;
  const auto found = edits.dictionary({node, {}});
  if (!found) return false;
  const auto type = found->dict.value("/Type");
  if (type == "/Page") {
    pages.push_back(node);
    return true;
  }
  const auto kids = found->dict.value("/Kids");
  // A /Pages node without /Kids is an empty branch and adds nothing; any other node that is
  // neither page nor branch fails the walk.
  if (!kids) return type == "/Pages";
  std::string_view array = *kids;
  std::string resolved;
  if (const auto object = pdfReference(*kids)) {
    const auto body = edits.body(*object);
    if (!body) return false;
    // `array` views this copy, so `resolved` has to outlive the scan below.
    resolved = std::string(*body);
    array = resolved;
  }
  for (const PdfObjectId& kid : referencesIn(array)) {
    if (!addPages(edits, kid, depth + 1, seen, pages)) return false;
  }
  return true;
}

// Whether `object` is a stream whose dictionary gives `key` the value
// `value` (any stream for an empty key).
bool streamWith(const PdfObjectEdits& edits, const PdfObjectId& object, std::string_view key = {},
                std::string_view value = {}) {
  const auto found = edits.dictionary({object, {}});
  if (!found || (!key.empty() && found->dict.value(key) != value)) return false;
  // A plain dictionary can carry the same key and value; only the keyword after it tells a stream.
  ContentScanner after(found->text.substr(found->dict.end));
  const auto keyword = after.next();
  return keyword && after.text(*keyword) == "stream";
}

}  // namespace

std::optional<std::vector<PdfObjectId>> pdfPages(const PdfObjectEdits& edits) {
  const auto trailer = readPdfDictionary(edits.original().trailer());
  const auto root = trailer ? trailer->value("/Root") : std::nullopt;
  const auto catalog = root ? pdfReference(*root) : std::nullopt;
  if (!catalog) return std::nullopt;
  const auto tree = edits.child({*catalog, {}}, "/Pages");
  // The walk starts from an object id, so the tree's root must be an object of its own, not a
  // dictionary nested in another.
  if (!tree || !tree->path.empty()) return std::nullopt;
  std::vector<PdfObjectId> pages;
  std::set<PdfObjectId> seen;
  if (!addPages(edits, tree->object, 0, seen, pages)) return std::nullopt;
  return pages;
}

void collectContentStreams(const PdfObjectEdits& edits, const PdfObjectId& owner, PdfContentStreams& streams) {
  const auto resources = edits.child({owner, {}}, "/Resources");
  if (!resources) return;
  const auto visit = [&](const PdfObjectId& object, std::vector<PdfObjectId>& into) {
    // Marked before the recursion, so forms that name each other end it. Forms and masks share the
    // set: an object goes into the list that reaches it first.
    if (!streams.seen.insert(object).second) return;
    into.push_back(object);
    collectContentStreams(edits, object, streams);
  };
  // The references of the entries of the dictionary under `kind`.
  const auto named = [&](std::string_view kind) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    const auto at = edits.child(*resources, kind);
    const auto found = at ? edits.dictionary(*at) : std::nullopt;
    if (found) {
      for (const PdfEntry& entry : found->dict.entries) out.emplace_back(entry.key, entry.value);
    }
    // The place goes back with the entries because the /ExtGState loop steps on from it into each
    // state.
    return std::make_pair(at, out);
  };
  for (const auto& [name, value] : named("/XObject").second) {
    const auto object = pdfReference(value);
    if (object && streamWith(edits, *object, "/Subtype", "/Form")) visit(*object, streams.forms);
  }
  if (edits.original().mayHoldEntry("/PatternType", "1")) {
    for (const auto& [name, value] : named("/Pattern").second) {
      const auto object = pdfReference(value);
      if (object && streamWith(edits, *object, "/PatternType", "1")) visit(*object, streams.forms);
    }
  }
  const auto [states, entries] = named("/ExtGState");
  for (const auto& [name, value] : entries) {
    // `states` is set whenever there are entries, so it can be dereferenced here.
    const auto state = edits.child(*states, name);
    const auto mask = state ? edits.child(*state, "/SMask") : std::nullopt;
    const auto found = mask ? edits.dictionary(*mask) : std::nullopt;
    const auto group = found ? found->dict.value("/G") : std::nullopt;
    const auto object = group ? pdfReference(*group) : std::nullopt;
    if (object && streamWith(edits, *object)) visit(*object, streams.masks);
  }
}

}  // namespace qor::gfx
