/*
 * Implements the linear, radial and conical gradient fills once, driven by each block's kFields
 * table of member pointers. Saving writes a version, the stops and then the table's fields;
 * loading walks the same table, so both directions stay in step. Loading works on copies at two
 * levels: readGradient stages its values before assigning them, and deserialize updates the
 * registry only after readGradient returns. The template's members are defined here, so the
 * explicit instantiations near the end supply them to other source files.
 */
#include "engine/designblocks/blocks/fills/gradient_block.h"

#include <span>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <cereal/archives/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/conical_gradient_block.h"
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

// A field with a y member is a point and becomes a nested object; one with a null y is a single
// number written directly under its key.
template <typename TProps>
void writeFields(cereal::JSONOutputArchive& archive, std::span<const GradientField<TProps>> fields,
                 const TProps& props) {
  for (const auto& field : fields) {
    // The copy provides a terminated name for c_str() and must outlive the call that uses it.
    const std::string key(field.key);
    if (field.y != nullptr) {
      writePoint(archive, key.c_str(), props.*field.x, props.*field.y);
    } else {
      jf::writeFloat(archive, key.c_str(), props.*field.x);
    }
  }
}

// Has to make the same point-or-number choice as writeFields, since the two forms are stored
// differently. It assigns straight into props, so a failure halfway leaves props partly changed;
// readGradient therefore passes a copy.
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

// "version" 1, the stops under "gradient", then the fields in their order.
template <typename TProps>
void writeGradient(cereal::JSONOutputArchive& archive, std::span<const GradientField<TProps>> fields,
                   const TProps& props, const types::GradientBase& stops) {
  jf::writeVersion(archive, 1);
  jf::writeNode(archive, "gradient", [&] { types::serializeGradientColorStops(archive, stops); });
  writeFields<TProps>(archive, fields, props);
}

// Reads the stops over `stops` (the list a stop of the document is read
// into) and the fields over `props`; both are stored only once all is read.
template <typename TProps>
void readGradient(cereal::JSONInputArchive& archive, std::span<const GradientField<TProps>> fields, TProps& props,
                  std::vector<types::GradientColorStop>& stops) {
  jf::readVersion(archive);
  // Begins as a copy of the caller's list, not empty, so what the list held is visible to the stop
  // reader. A caller that wants the document's stops alone passes an empty list.
  std::vector<types::GradientColorStop> nextStops = stops;
  jf::readNode(archive, "gradient", [&] {
    // The stop object carries its own version, separate from the one read at the top level.
    jf::readVersion(archive);
    jf::guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, nextStops); });
  });
  TProps next = props;
  readFields<TProps>(archive, fields, next);
  // Both assignments wait until the last field has been read; moving this one above readFields
  // would let a bad field leave new stops beside old props.
  stops = std::move(nextStops);
  props = next;
}

}  // namespace

template <typename TBlock, typename TProps>
void GradientBlock<TBlock, TProps>::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addFillRenderBlockComponents(entities, entity);
  entities.registry.emplaceOrReplace<types::GradientBase>(entity);
}

// Returns null in both cases, so the result can't tell a paintable gradient from an empty one;
// only skipFill does. The flag is set but not cleared here, so a value set earlier on the context
// stays.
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
  const TProps* props = registry.tryGet<TProps>(entity);
  const types::GradientBase* stops = registry.tryGet<types::GradientBase>(entity);
  writeGradient<TProps>(archive, TBlock::kFields, props != nullptr ? *props : TProps{},
                        stops != nullptr ? *stops : types::GradientBase{});
}

template <typename TBlock, typename TProps>
void GradientBlock<TBlock, TProps>::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                                Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Starting from the current props means a member that kFields doesn't list survives loading.
  TProps props = registry.allOf<TProps>(entity) ? registry.get<TProps>(entity) : TProps{};
  std::vector<types::GradientColorStop> stops;
  // The conical gradient's stops are the document's alone; the others' are
  // read over the fill's own.
  if constexpr (!std::is_same_v<TProps, ConicalGradient>) {
    // Copies the list, so the reader's work doesn't alter the component while loading can still
    // fail.
    if (const auto* base = std::as_const(registry).tryGet<types::GradientBase>(entity)) stops = base->colorStops;
  }
  readGradient<TProps>(archive, TBlock::kFields, props, stops);
  // A fill may lack GradientBase when it is loaded, so the component is created before its stops
  // are assigned.
  registry.getOrEmplace<types::GradientBase>(entity);
  registry.get<types::GradientBase>(entity).colorStops = std::move(stops);
  // Stored last and as a whole, which covers both a fill that already had props and one that had
  // none.
  registry.emplaceOrReplace<TProps>(entity, props);
}

// A further gradient type needs its own line here; without it the members would be undefined at
// link time wherever the type is declared with extern template.
template class GradientBlock<LinearGradientBlock, LinearGradient>;
template class GradientBlock<RadialGradientBlock, RadialGradient>;
template class GradientBlock<ConicalGradientBlock, ConicalGradient>;

void writeConicalGradient(cereal::JSONOutputArchive& archive, const ConicalGradient& gradient,
                          const types::GradientBase& stops) {
  writeGradient<ConicalGradient>(archive, ConicalGradientBlock::kFields, gradient, stops);
}

// Reads into a fresh empty list instead of passing stops.colorStops, because readGradient would
// otherwise read over the caller's old stops. If it throws, the move below isn't reached and the
// caller keeps them.
void readConicalGradient(cereal::JSONInputArchive& archive, ConicalGradient& gradient, types::GradientBase& stops) {
  std::vector<types::GradientColorStop> nextStops;
  readGradient<ConicalGradient>(archive, ConicalGradientBlock::kFields, gradient, nextStops);
  stops.colorStops = std::move(nextStops);
}

}  // namespace qor::designblocks
