#include "engine/designblocks/blocks/fills/gradient_block.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <cereal/archives/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

namespace jf = types::jsonfields;

void addFillRenderBlockComponents(SceneEntitiesService& entities, Entity entity) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<FillBlockTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
}

namespace {

// "version" 1, "x" and "y" under `name`.
void writePoint(cereal::JSONOutputArchive& archive, const char* name, float x, float y) {
  jf::writeNode(archive, name, [&] {
    jf::writeVersion(archive, 1);
    jf::writeFloat(archive, "x", x);
    jf::writeFloat(archive, "y", y);
  });
}

void readPoint(cereal::JSONInputArchive& archive, const char* name, float& x, float& y) {
  jf::readNode(archive, name, [&] {
    jf::readVersion(archive);
    x = jf::readFloat(archive, "x");
    y = jf::readFloat(archive, "y");
  });
}

template <typename TProps>
void writeFields(cereal::JSONOutputArchive& archive, std::span<const GradientField<TProps>> fields,
                 const TProps& props) {
  for (const auto& field : fields) {
    const std::string key(field.key);
    if (field.y != nullptr) {
      writePoint(archive, key.c_str(), props.*field.x, props.*field.y);
    } else {
      jf::writeFloat(archive, key.c_str(), props.*field.x);
    }
  }
}

template <typename TProps>
void readFields(cereal::JSONInputArchive& archive, std::span<const GradientField<TProps>> fields, TProps& props) {
  for (const auto& field : fields) {
    const std::string key(field.key);
    if (field.y != nullptr) {
      readPoint(archive, key.c_str(), props.*field.x, props.*field.y);
    } else {
      props.*field.x = jf::readFloat(archive, key.c_str());
    }
  }
}

}  // namespace

template <typename TBlock, typename TProps>
void GradientBlock<TBlock, TProps>::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addFillRenderBlockComponents(entities, entity);
  entities.registry.emplaceOrReplace<types::GradientBase>(entity);
}

template <typename TBlock, typename TProps>
std::shared_ptr<compute::IShader> GradientBlock<TBlock, TProps>::makeFillShader(Entity entity,
                                                                                core::ServiceRegistry& services,
                                                                                FillRenderContext& context) const {
  const auto* stops = services.get<SceneEntitiesService>().registry.tryGet<types::GradientBase>(entity);
  // Without a colour there is no valid gradient: the fill paints nothing.
  if (stops == nullptr || stops->colorStops.empty()) context.skipFill = true;
  return nullptr;
}

template <typename TBlock, typename TProps>
void GradientBlock<TBlock, TProps>::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                              Entity entity) const {
  const auto& registry = services.get<SceneEntitiesService>().registry;
  const auto& props = registry.get<TProps>(entity);
  jf::writeVersion(archive, 1);
  const auto* base = registry.tryGet<types::GradientBase>(entity);
  const types::GradientBase stops = base != nullptr ? *base : types::GradientBase{};
  jf::writeNode(archive, "gradient", [&] { types::serializeGradientColorStops(archive, stops); });
  writeFields<TProps>(archive, TBlock::kFields, props);
}

template <typename TBlock, typename TProps>
void GradientBlock<TBlock, TProps>::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                                Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  TProps props = registry.allOf<TProps>(entity) ? registry.get<TProps>(entity) : TProps{};
  jf::readVersion(archive);
  std::vector<types::GradientColorStop> stops;
  if (const auto* base = registry.tryGet<types::GradientBase>(entity)) stops = base->colorStops;
  jf::readNode(archive, "gradient", [&] {
    jf::readVersion(archive);
    jf::guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, stops); });
  });
  readFields<TProps>(archive, TBlock::kFields, props);
  registry.getOrEmplace<types::GradientBase>(entity);
  registry.get<types::GradientBase>(entity).colorStops = std::move(stops);
  registry.emplaceOrReplace<TProps>(entity, props);
}

template class GradientBlock<LinearGradientBlock, LinearGradient>;
template class GradientBlock<RadialGradientBlock, RadialGradient>;

}  // namespace qor::designblocks
