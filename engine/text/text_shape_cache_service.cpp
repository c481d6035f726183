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

}  // namespace

bool TextShapeCacheKey::operator==(const TextShapeCacheKey& other) const {
  if (width != other.width || height != other.height || request.text != other.request.text) return false;
  if (request.atomicRanges != other.request.atomicRanges) return false;
  if (request.runs.size() != other.request.runs.size() || request.paragraphs.size() != other.request.paragraphs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < request.runs.size(); ++i) {
    const TextShapingRun& a = request.runs[i];
    const TextShapingRun& b = other.request.runs[i];
    if (a.start != b.start || a.end != b.end || !(a.style == b.style)) return false;
  }
  for (std::size_t i = 0; i < request.paragraphs.size(); ++i) {
    if (!sameParagraph(request.paragraphs[i], other.request.paragraphs[i])) return false;
  }
  return automaticFontSizeEnabled == other.automaticFontSizeEnabled && minimum == other.minimum &&
         maximum == other.maximum && noWrap == other.noWrap;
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
  std::unordered_map<TextShapeCacheKey, ShapedTextBlock, TextShapeCacheKeyHash> entries;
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

std::optional<ShapedTextBlock> TextShapeCacheService::lookup(const TextShapeCacheKey& key) const {
  auto found = state_->entries.find(key);
  if (found == state_->entries.end()) return std::nullopt;
  return found->second;
}

void TextShapeCacheService::store(core::ServiceRegistry& services, const TextShapeCacheKey& key,
                                  const ShapedTextBlock& block) {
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
  s.entries.try_emplace(key, block);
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
