#include "api/base/qor_helpers.h"

#include <string_view>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/stored_color_check.h"
#include "engine/designblocks/registration/string_budgets.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/color.h"

namespace qor {

entities::SceneEntitiesService& sceneOf(QOR& qor) { return servicesOf(qor).get<entities::SceneEntitiesService>(); }

namespace {

constexpr std::string_view kBlockPrefix = "//velmar.qor/";
constexpr std::string_view kFillPrefix = "//velmar.qor/fill/";
constexpr std::string_view kEffectPrefix = "//velmar.qor/effect/";
constexpr std::string_view kBlurPrefix = "//velmar.qor/blur/";
constexpr std::string_view kShapePrefix = "//velmar.qor/shape/";
constexpr std::string_view kAnimationPrefix = "//velmar.qor/animation/";

std::string withPrefix(std::string_view prefix, const std::string& key) {
  if (key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix) return key;
  std::string out;
  out.reserve(prefix.size() + key.size());
  out.append(prefix);
  out.append(key);
  return out;
}

}  // namespace

std::optional<Error> isInvalid(const entities::SceneEntitiesService& entities, Block block) {
  return scene::unknownBlockError(entities, toEntity(block));
}

std::optional<Error> isNotAttachedToScene(const entities::SceneEntitiesService& entities, Block block) {
  return scene::notAttachedToSceneError(entities, toEntity(block));
}

std::optional<Error> checkTextLength(QOR& api, std::size_t length) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  return settings::checkTextLength(settings, length);
}

std::optional<Error> checkStoredString(QOR& api, std::string_view key, std::string_view value) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  return designblocks::checkStoredString(settings, key, value);
}

std::optional<Error> checkWrittenLength(QOR& api, std::string_view what, std::span<const std::string_view> pieces) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  return settings::checkWrittenLength(settings, what, pieces);
}

std::optional<Error> checkListLength(QOR& api, std::string_view key, std::size_t count) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  return settings::checkListLength(settings, key, count);
}

std::optional<Error> checkNameLength(QOR& api, std::string_view what, std::string_view value) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  return designblocks::checkStringBudget(settings, designblocks::StringKind::Name, what, value);
}

std::optional<Error> checkTypefaceFontCount(QOR& api, std::size_t count) {
  return checkListLength(api, settings::kTypefaceFontsList, count);
}

std::optional<Error> checkStoredTypeface(QOR& api, const assets::Typeface& typeface) {
  const auto& settings = settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
  if (auto refused = designblocks::checkStoredTypeface(settings, typeface)) return refused;
  return editor::checkMergedTypefaceFonts(servicesOf(api).get<assets::AssetRegistry>(), settings, typeface);
}

std::optional<Error> checkPermission(QOR& api, Block block, const std::string& scope) {
  return operations::checkScope(servicesOf(api), toEntity(block), scope);
}

std::optional<Error> isNotFinite(double value) { return operations::checkFinite(value); }

std::optional<Error> hasInvalidColorRange(QOR& api, const types::Color& color) {
  return designblocks::checkStoredColor(settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry),
                                        color);
}

types::Color keptColor(const types::Color& color) { return designblocks::keptColor(color); }

std::string toBlockTypeURI(const std::string& key) { return withPrefix(kBlockPrefix, key); }
std::string toFillTypeURI(const std::string& key) { return withPrefix(kFillPrefix, key); }
std::string toEffectTypeURI(const std::string& key) { return withPrefix(kEffectPrefix, key); }
std::string toBlurTypeURI(const std::string& key) { return withPrefix(kBlurPrefix, key); }
std::string toShapeTypeURI(const std::string& key) { return withPrefix(kShapePrefix, key); }
std::string toAnimationTypeURI(const std::string& key) { return withPrefix(kAnimationPrefix, key); }

std::string fromBlockTypeURI(const std::string& key) {
  if (key.size() >= kBlockPrefix.size() && std::string_view(key).substr(0, kBlockPrefix.size()) == kBlockPrefix) {
    return key.substr(kBlockPrefix.size());
  }
  return key;
}

const std::array<TypeKeyNormaliser, 4>& typeKeyNormalisers() {
  static const std::array<TypeKeyNormaliser, 4> normalisers = {&toBlockTypeURI, &toFillTypeURI, &toEffectTypeURI,
                                                               &toBlurTypeURI};
  return normalisers;
}

Error missingRequestedComponentError() { return Error(ErrorId::BLOCK_MISSING_REQUESTED_COMPONENT); }

}  // namespace qor
