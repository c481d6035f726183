// Fills: a block either references a fill render block through its Fill
// record (graphic blocks, pages) or keeps a colour in its own FillColor
// record (text blocks). Each method converts its arguments and calls the
// engine's fill operation.
#include "api/fills_effects/qor_fills_effects_fill.h"

#include <array>
#include <cstdint>
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/operations/block_fill.h"
#include "engine/reflection/meta_type.h"

namespace qor {

// ---- fills -----------------------------------------------------------------

QORResult<bool> QORFillsEffectsApi::supportsFill(Block block) {
  return operations::supportsFill(servicesOf(facade()).get<entities::SceneEntitiesService>(), toEntity(block));
}

QORResult<void> QORFillsEffectsApi::setFillEnabled(Block block, bool enabled) {
  // The last argument is what separates this call from setFillColorEnabled: false here, true
  // there. Both go through the same engine operation, so a change to that operation reaches both
  // methods.
  return operations::setFillEnabled(servicesOf(facade()), toEntity(block), enabled, false);
}

QORResult<bool> QORFillsEffectsApi::hasFillColor(Block block) {
  return operations::hasFillColor(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORFillsEffectsApi::setFillColorEnabled(Block block, bool enabled) {
  return operations::setFillEnabled(servicesOf(facade()), toEntity(block), enabled, true);
}

QORResult<bool> QORFillsEffectsApi::isFillEnabled(Block block) {
  return operations::isFillEnabled(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORFillsEffectsApi::setFillOverprint(Block block, bool overprint) {
  return operations::setFillOverprint(servicesOf(facade()), toEntity(block), overprint);
}

QORResult<bool> QORFillsEffectsApi::getFillOverprint(Block block) {
  return operations::getFillOverprint(servicesOf(facade()), toEntity(block));
}

QORResult<Block> QORFillsEffectsApi::getFill(Block block) {
  // The engine answers with an entity; toBlockResult turns that result into one carrying a Block
  // id for the host.
  return toBlockResult(operations::getFill(servicesOf(facade()), toEntity(block)));
}

QORResult<void> QORFillsEffectsApi::setFill(Block block, Block fill) {
  return operations::setFill(servicesOf(facade()), toEntity(block), toEntity(fill));
}

QORResult<void> QORFillsEffectsApi::setNativePixelBuffer(Block block, void* /*buffer*/) {
  const ecs::Registry& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
  // The id is tested before the fixed refusal below, so a stale or unknown block is reported as
  // BLOCK_ID_INVALID together with its number, and a valid block gets the "Not implemented!"
  // error. Neither path reads the buffer or changes the block.
  if (!registry.valid(toEntity(block))) {
    return Error(ErrorId::BLOCK_ID_INVALID, {{"block", static_cast<std::int64_t>(block)}});
  }
  // This platform has no native pixel buffers to attach.
  return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string("Not implemented!")}});
}

// ---- solid colour fills ---------------------------------------------------

QORResult<void> setFillSolidColor(QOR& engine, Block block, types::Color color) {
  return operations::setFillSolidColor(servicesOf(engine), toEntity(block), color);
}

QORResult<types::Color> getFillSolidColor(QOR& engine, Block block) {
  return operations::getFillSolidColor(servicesOf(engine), toEntity(block));
}

// Finds the name by walking the reflected members of the enumeration and comparing each one's
// value with `space`; the first match gives the name. The fallback text covers both an enumeration
// that has no reflection data and a value that no member carries.
std::string getColorSpaceName(types::ColorSpace space) {
  const auto type = reflection::MetaType::fromType<types::ColorSpace>();
  if (type) {
    for (const auto& member : type.getMembers()) {
      // An enumerator belongs to no object, so its value is read with an empty instance.
      const reflection::MetaAny value = member.getData().get(reflection::MetaAny{});
      if (!value) continue;
      const auto* enumerator = value.tryCast<types::ColorSpace>();
      if (enumerator != nullptr && *enumerator == space) return reflection::MetaType::getMemberName(member);
    }
  }
  return "Value not reflected.";
}

QORResult<void> QORFillsEffectsApi::setFillSolidColor(Block block, float r, float g, float b, float a) {
  const types::Color color = types::makeSRGBColor(r, g, b, a);
  // The range test has to come before the write: the free function called next passes the colour
  // on without testing it. A refused colour leaves the block as it was.
  if (auto error = hasInvalidColorRange(facade(), color)) return std::move(*error);
  // The qualification is needed because the member of the same name hides the free function inside
  // this class.
  return qor::setFillSolidColor(facade(), block, color);
}

QORResult<std::array<float, 4>> QORFillsEffectsApi::getFillSolidColor(Block block) {
  auto color = qor::getFillSolidColor(facade(), block);
  if (!color.hasValue()) return std::move(color).error();
  const types::Color& value = color.value();
  // Four bare floats cannot say which colour space they belong to, so a colour in another space is
  // refused, not converted. A fill holding a CMYK colour therefore gives an error naming sRGB, the
  // space that was expected, while one set through r, g, b, a = 1, 0.5, 0, 1 can be returned in
  // that order.
  if (value.colorSpace != types::ColorSpace::sRGB) {
    return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(types::ColorSpace::sRGB)}});
  }
  return std::array<float, 4>{value.components.x, value.components.y, value.components.z, value.components.w};
}

}  // namespace qor
