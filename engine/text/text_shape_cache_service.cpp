#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_service.h"

namespace qor::text {

namespace {

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b9 + (h << 6) + (h >> 2); }

// +0 and -0 hash alike, as they compare equal.
std::size_t floatHash(float f) { return f == 0.0f ? 0 : std::bit_cast<std::uint32_t>(f); }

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

struct TextShapeCacheService::State {
  std::unordered_map<TextShapeCacheKey, std::shared_ptr<const ShapedTextBlock>, TextShapeCacheKeyHash> entries;
  std::deque<TextShapeCacheKey> insertion;  // oldest first
  std::shared_ptr<core::CleanupState> cleanup;
  std::uint64_t capacity = 20;
  std::uint64_t maxEntriesPerBlock = 2;
};

TextShapeCacheService::TextShapeCacheService(core::EngineCleanupService& cleanup) : state_(std::make_unique<State>()) {
  state_->entries.max_load_factor(1.0f);
  state_->cleanup = cleanup.addCleanup([this] { clear(); });
}

TextShapeCacheService::~TextShapeCacheService() = default;

std::shared_ptr<const ShapedTextBlock> TextShapeCacheService::lookup(const TextShapeCacheKey& key) const {
  auto found = state_->entries.find(key);
  if (found == state_->entries.end()) return nullptr;
  return found->second;
}

std::shared_ptr<const ShapedTextBlock> TextShapeCacheService::lookupAtOtherHeight(const TextShapeCacheKey& key) const {
  const std::deque<TextShapeCacheKey>& keys = state_->insertion;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (it->block != key.block || !equalButHeight(*it, key)) continue;
    if (auto found = state_->entries.find(*it); found != state_->entries.end()) return found->second;
  }
  return nullptr;
}

void TextShapeCacheService::store(core::ServiceRegistry& services, const TextShapeCacheKey& key,
                                  std::shared_ptr<const ShapedTextBlock> block) {
  if (block == nullptr) return;
  if (auto* source = services.getService<FontSource>()) {
    for (const TextShapingRun& run : key.request.runs) {
      if (run.style.fontFileUri.empty()) continue;
      const std::string base = parseFontVariationUri(run.style.fontFileUri).baseUri;
      if (source->requestFont(services, base, false) != FontDataState::Ready) return;
    }
  }
  State& s = *state_;
  // Two entries per block at most; shapes of no block (page titles, one per
  // page) are exempt, or every title would be shaped anew every frame.
  if (key.block != -1) {
    std::uint64_t count = 0;
    for (auto it = s.insertion.end(); it != s.insertion.begin();) {
      --it;
      if (it->block != key.block) continue;
      if (++count >= s.maxEntriesPerBlock) {
        s.entries.erase(*it);
        it = s.insertion.erase(it);
      }
    }
  }
  s.insertion.push_back(key);
  s.entries.try_emplace(key, std::move(block));
  if (s.insertion.size() > s.capacity) {
    s.entries.erase(s.insertion.front());
    s.insertion.pop_front();
  }
}

void TextShapeCacheService::clear() {
  state_->entries.clear();
  state_->insertion.clear();
}

void TextShapeCacheService::setCapacity(std::uint64_t capacity) { state_->capacity = capacity; }

}  // namespace qor::text
