/*
 * Keeps shaped text blocks in a hash map and evicts them by the age of their keys. Beside the map,
 * a list holds the keys in store order, and an index by block holds iterators into that list, so
 * the three have to change together. A store first checks the fonts, then makes room within the
 * block, adds the key and finally enforces the total capacity. Lookups change nothing, so using an
 * entry does not prolong its stay.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <list>
#include <optional>
#include <unordered_map>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_service.h"

namespace qor::text {

namespace {

// The shifts of the running hash make the result depend on the order in which values are mixed in.
void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b9 + (h << 6) + (h >> 2); }

// +0 and -0 hash alike, as they compare equal.
std::size_t floatHash(float f) { return f == 0.0f ? 0 : std::bit_cast<std::uint32_t>(f); }

// A paragraph field that affects the layout has to be compared here, or texts differing in it
// alone would share a shape.
bool sameParagraph(const TextShapingParagraph& a, const TextShapingParagraph& b) {
  return a.paragraphIndex == b.paragraphIndex && a.listStyle == b.listStyle && a.indentLevel == b.indentLevel &&
         a.horizontalAlignment == b.horizontalAlignment && a.lineHeight == b.lineHeight;
}

// Whether the keys are equal, their heights left out.
bool equalButHeight(const TextShapeCacheKey& a, const TextShapeCacheKey& b) {
  if (a.width != b.width || a.request.text != b.request.text) return false;
  if (a.request.atomicRanges != b.request.atomicRanges) return false;
  if (a.request.runs.size() != b.request.runs.size() || a.request.paragraphs.size() != b.request.paragraphs.size()) {
    return false;
  }
  // The counts were found equal above, so one index serves both lists.
  for (std::size_t i = 0; i < a.request.runs.size(); ++i) {
    const TextShapingRun& x = a.request.runs[i];
    const TextShapingRun& y = b.request.runs[i];
    if (x.start != y.start || x.end != y.end || !(x.style == y.style)) return false;
  }
  for (std::size_t i = 0; i < a.request.paragraphs.size(); ++i) {
    if (!sameParagraph(a.request.paragraphs[i], b.request.paragraphs[i])) return false;
  }
  return a.automaticFontSizeEnabled == b.automaticFontSizeEnabled && a.minimum == b.minimum &&
         a.maximum == b.maximum && a.noWrap == b.noWrap;
}

}  // namespace

bool TextShapeCacheKey::operator==(const TextShapeCacheKey& other) const {
  return height == other.height && equalButHeight(*this, other);
}

// May read only what operator== compares, since equal keys must hash alike; mixing in the block
// would stop two blocks from sharing an entry. Fields left out, such as the paragraphs, merely
// cause collisions that operator== settles.
std::size_t TextShapeCacheKeyHash::operator()(const TextShapeCacheKey& key) const {
  std::size_t h = 0;
  mix(h, floatHash(key.width));
  mix(h, floatHash(key.height));
  mix(h, std::hash<std::string>()(key.request.text));
  for (const AtomicRange& range : key.request.atomicRanges) {
    mix(h, std::size_t(range.offset));
    mix(h, std::size_t(range.length));
  }
  for (const TextShapingRun& run : key.request.runs) {
    mix(h, std::size_t(run.start));
    mix(h, std::size_t(run.end));
    mix(h, std::hash<std::string>()(run.style.fontFileUri));
    mix(h, floatHash(run.style.fontSize));
    mix(h, floatHash(run.style.letterSpacing));
    mix(h, floatHash(run.style.lineHeight));
  }
  return h;
}

// The keys in the order they were stored, and those of each block (not of
// the shapes of no block) in that order, so that neither a store nor a
// lookup at another height reads every key of a cache sized for many
// blocks. Keys equal but for their block share one entry.
struct TextShapeCacheService::State {
  using Order = std::list<TextShapeCacheKey>;
  std::unordered_map<TextShapeCacheKey, std::shared_ptr<const ShapedTextBlock>, TextShapeCacheKeyHash> entries;
  // A list, because byBlock keeps iterators to its elements: they stay valid while other keys are
  // added or erased.
  Order order;  // oldest first
  std::unordered_map<std::int32_t, std::vector<Order::iterator>> byBlock;
  std::shared_ptr<core::CleanupState> cleanup;
  std::uint64_t capacity = 20;
  std::uint64_t maxEntriesPerBlock = 2;

  // Drops the key (its entry, and its place in the orders).
  void drop(Order::iterator key) {
    // Erases nothing if an equal key of another block has already taken the shared entry with it.
    entries.erase(*key);
    if (key->block != -1) {
      auto found = byBlock.find(key->block);
      if (found != byBlock.end()) {
        std::erase(found->second, key);
        // Blocks without keys leave the index, so it does not grow with every block ever drawn.
        if (found->second.empty()) byBlock.erase(found);
      }
    }
    // Comes last: the steps above still read the key through this iterator.
    order.erase(key);
  }
};

TextShapeCacheService::TextShapeCacheService(core::EngineCleanupService& cleanup) : state_(std::make_unique<State>()) {
  state_->entries.max_load_factor(1.0f);
  // The call is virtual, so a derived cache's own clear runs at clean-up.
  state_->cleanup = cleanup.addCleanup([this] { clear(); });
}

// Defined here because the unique_ptr needs the complete State to delete it.
TextShapeCacheService::~TextShapeCacheService() = default;

std::shared_ptr<const ShapedTextBlock> TextShapeCacheService::lookup(const TextShapeCacheKey& key) const {
  auto found = state_->entries.find(key);
  if (found == state_->entries.end()) return nullptr;
  return found->second;
}

std::shared_ptr<const ShapedTextBlock> TextShapeCacheService::lookupAtOtherHeight(const TextShapeCacheKey& key) const {
  const auto find = [&](const TextShapeCacheKey& stored) -> std::shared_ptr<const ShapedTextBlock> {
    // The block is tested separately because equalButHeight ignores it.
    if (stored.block != key.block || !equalButHeight(stored, key)) return nullptr;
    // A listed key can be without an entry: when two blocks share one, dropping either key erases
    // it. The search then goes on to an older key.
    const auto found = state_->entries.find(stored);
    return found != state_->entries.end() ? found->second : nullptr;
  };
  // Shapes of no block are not in byBlock, so the whole order is walked, newest first.
  if (key.block == -1) {
    for (auto it = state_->order.rbegin(); it != state_->order.rend(); ++it) {
      if (auto found = find(*it)) return found;
    }
    return nullptr;
  }
  const auto mine = state_->byBlock.find(key.block);
  if (mine == state_->byBlock.end()) return nullptr;
  for (auto it = mine->second.rbegin(); it != mine->second.rend(); ++it) {
    if (auto found = find(**it)) return found;
  }
  return nullptr;
}

void TextShapeCacheService::store(core::ServiceRegistry& services, const TextShapeCacheKey& key,
                                  std::shared_ptr<const ShapedTextBlock> block) {
  // Null is never stored, so a null from a lookup means a miss.
  if (block == nullptr) return;
  if (auto* source = services.getService<FontSource>()) {
    for (const TextShapingRun& run : key.request.runs) {
      if (run.style.fontFileUri.empty()) continue;
      // The font is asked for by its base URI, without the variation part. A font that is not
      // ready ends the store before anything in the cache has changed.
      const std::string base = parseFontVariationUri(run.style.fontFileUri).baseUri;
      if (source->requestFont(services, base, false) != FontDataState::Ready) return;
    }
  }
  State& s = *state_;
  // Two entries per block at most, the newest kept; shapes of no block (page
  // titles, one per page) are exempt, or every title would be shaped anew
  // every frame.
  if (key.block != -1) {
    // Looked up anew on each pass, because drop removes the block's index record along with its
    // last key. With keys for heights 100 and 200 stored, a store for 300 drops 100.
    for (auto mine = s.byBlock.find(key.block);
         mine != s.byBlock.end() && mine->second.size() >= s.maxEntriesPerBlock; mine = s.byBlock.find(key.block)) {
      s.drop(mine->second.front());
    }
  }
  s.order.push_back(key);
  if (key.block != -1) s.byBlock[key.block].push_back(std::prev(s.order.end()));
  // If an equal key is present, its block stays and the new one is not taken.
  s.entries.try_emplace(key, std::move(block));
  // Counts keys, not entries, so a shape shared by two blocks counts twice. At a capacity of 20
  // the 21st key pushes out the oldest, whichever block it belongs to.
  if (s.order.size() > s.capacity) s.drop(s.order.begin());
}

// Callers still holding a block keep it alive through their shared pointer.
void TextShapeCacheService::clear() {
  state_->entries.clear();
  state_->byBlock.clear();
  state_->order.clear();
}

void TextShapeCacheService::setCapacity(std::uint64_t capacity) { state_->capacity = capacity; }

}  // namespace qor::text
