#include "engine/settings/settings_access.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ecs/registry.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/settings/base_path.h"
#include "engine/types/uri.h"

namespace qor::settings {

const QORSettings defaultSettings{};

ecs::Entity settingsEntity(ecs::Registry& registry) {
  auto& storage = registry.storage<QORSettings>();
  // Walking a storage starts at its last element.
  if (!storage.empty()) return *storage.begin();
  const ecs::Entity entity = registry.create();
  registry.emplace<QORSettings>(entity);
  return entity;
}

QORSettings& getSettings(ecs::Registry& registry) {
  return registry.get<QORSettings>(settingsEntity(registry));
}

void notifySettingsChanged(ecs::Registry& registry) {
  registry.patch<QORSettings>(settingsEntity(registry));
}

Result<std::string> keyPathFromText(std::string_view text) {
  QOR_TRY(const types::URI uri, types::URI::fromString(text));
  std::string keyPath(uri.getAuthority());
  keyPath += uri.getPath();
  return keyPath;
}

Result<reflection::MetaAny> readSetting(const QORSettings& settings, std::string_view keyPath) {
  return reflection::ReflectionUtils::getValueByKeyPath(keyPath, reflection::MetaAny::constRef(settings));
}

Result<void> writeSetting(QORSettings& settings, std::string_view keyPath, const reflection::MetaAny& value) {
  // The write goes to a copy first, so that a refused value changes nothing
  // and the check sees the value as converted to the setting's type.
  QORSettings scratch = settings;
  QOR_TRY_VOID(reflection::ReflectionUtils::setValueByKeyPath(keyPath, reflection::MetaAny::ref(scratch), value));
  // Replacing the "camera" group must not reach the safe-area insets, which
  // have no key path and are written (and checked) by their own setter.
  scratch.camera.safeAreaInsets = settings.camera.safeAreaInsets;
  // URIs are joined onto the base path: it is kept as a URI of ASCII text.
  scratch.basePath = basePathAsUri(std::move(scratch.basePath));
  auto written = reflection::ReflectionUtils::getValueByKeyPath(keyPath, reflection::MetaAny::constRef(scratch));
  const std::optional<double> bad =
      written.hasValue() ? findNonFiniteNumber(written.value()) : findNonFiniteNumber(reflection::MetaAny::constRef(scratch));
  if (bad) return makeError(ErrorId::EDITOR_VALUE_NOT_FINITE, {{"value", *bad}});
  settings = std::move(scratch);
  return {};
}

std::optional<double> findNonFiniteNumber(const reflection::MetaAny& value) {
  if (const float* number = value.tryCast<float>()) {
    return std::isfinite(*number) ? std::nullopt : std::optional<double>(*number);
  }
  if (const double* number = value.tryCast<double>()) {
    return std::isfinite(*number) ? std::nullopt : std::optional<double>(*number);
  }
  if (const types::Color* color = value.tryCast<types::Color>()) {
    for (float component : {color->components.x, color->components.y, color->components.z, color->components.w,
                            color->tint}) {
      if (!std::isfinite(component)) return component;
    }
    return std::nullopt;
  }
  const ecs::MetaTypeHandle type = value.type();
  if (!type || !type.isClass()) return std::nullopt;
  for (const ecs::MetaDataHandle& data : type.data()) {
    if (data.isStatic()) continue;
    // The by-reference twin yields the same member again.
    if (auto custom = data.custom()) {
      auto found = custom->find("isReference");
      if (found != custom->end()) {
        const bool* isReference = found->second.tryCast<bool>();
        if (isReference && *isReference) continue;
      }
    }
    if (auto bad = findNonFiniteNumber(data.get(value))) return bad;
  }
  return std::nullopt;
}

std::optional<int> imageSizeLimit(const QORSettings& settings, int callerMaximum) {
  const bool ownLimit = settings.maxImageSize > 0;
  const bool callerLimit = callerMaximum >= 1;
  if (ownLimit && callerLimit) return std::min(settings.maxImageSize, callerMaximum);
  if (ownLimit) return settings.maxImageSize;
  if (callerLimit) return callerMaximum;
  return std::nullopt;
}

std::size_t uriLengthLimit(const QORSettings& settings) {
  return settings.web.maxUriLength > 0 ? std::size_t(settings.web.maxUriLength) : std::numeric_limits<std::size_t>::max();
}

std::optional<Error> checkUriLength(const QORSettings& settings, std::string_view uri) {
  const std::size_t limit = uriLengthLimit(settings);
  if (uri.size() <= limit) return std::nullopt;
  return types::URI::tooLong(uri, limit);
}

namespace {

// A size setting: 0 or less sets no limit.
std::size_t sizeLimit(int setting) {
  return setting > 0 ? std::size_t(setting) : std::numeric_limits<std::size_t>::max();
}

}  // namespace

bool budgetsGrowWithBlocks(const QORSettings& settings) { return settings.documents.maxBlocks > kBudgetBlocks; }

std::uint64_t grownWithBlocks(const QORSettings& settings, int budget) {
  // No limit of blocks lifts what grows with them: a scene of any size the
  // engine builds then saves and loads again.
  if (budget <= 0 || settings.documents.maxBlocks <= 0) return std::numeric_limits<std::uint64_t>::max();
  if (!budgetsGrowWithBlocks(settings)) return std::uint64_t(budget);
  // Rounded up: both are below 2^31, their product below 2^62.
  const std::uint64_t blocks = std::uint64_t(settings.documents.maxBlocks);
  return (std::uint64_t(budget) * blocks + kBudgetBlocks - 1) / kBudgetBlocks;
}

std::size_t documentValuesLimit(const QORSettings& settings) {
  return std::size_t(grownWithBlocks(settings, settings.documents.maxValues));
}

types::JsonLimits jsonLimits(const QORSettings& settings) {
  return {sizeLimit(settings.documents.maxNestingDepth), documentValuesLimit(settings),
          sizeLimit(settings.documents.maxTokenLength), sizeLimit(settings.documents.maxWhiteSpace),
          settings.documents.maxValues > 0 && budgetsGrowWithBlocks(settings)};
}

types::DecompressionLimits decompressionLimits(const QORSettings& settings) {
  return {std::size_t(grownWithBlocks(settings, settings.documents.maxDecompressedSize)),
          sizeLimit(settings.documents.maxCompressionRatio),
          settings.documents.maxDecompressedSize > 0 && budgetsGrowWithBlocks(settings)};
}

std::size_t documentBlockLimit(const QORSettings& settings) { return sizeLimit(settings.documents.maxBlocks); }

std::size_t hierarchyDepthLimit(const QORSettings& settings) {
  return sizeLimit(settings.documents.maxHierarchyDepth);
}

std::optional<std::uint64_t> responseBodyLimit(const QORSettings& settings) {
  if (settings.web.maxResponseBodySize <= 0) return std::nullopt;
  return std::uint64_t(settings.web.maxResponseBodySize);
}

}  // namespace qor::settings
