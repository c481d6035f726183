#include "engine/serialize/scene_serializer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/serialize/aside_reading.h"
#include "engine/commands/command_queue.h"
#include "engine/compression/compressing_stream.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/blocks/text/text_legacy_font_sizes.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/design_block_element.h"
#include "engine/serialize/document_version.h"
#include "engine/serialize/hierarchy_validation.h"
#include "engine/serialize/json_archives.h"
#include "engine/serialize/serialize_components.h"
#include "engine/serialize/qor1_text_stream.h"
#include "engine/serialize/text_envelope.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_document.h"
#include "engine/text/template_rendering.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/utils/huge_pages.h"
#include "engine/utils/string_utils.h"

namespace qor::editor {

namespace {

using ecs::Entity;
using serialize::DocumentVersion;
using namespace types::jsonfields;
using Json = rapidjson::Document;
using JsonValue = rapidjson::Value;

constexpr const char* kPageTitleKind = "pageTitle";

// The template variables of the engine, sorted by name: the service keeps
// no order, and a saved document should not change from one save to the
// next. None when the engine has no template strings.
std::vector<std::pair<std::string, std::string>> templateVariables(core::ServiceRegistry& services) {
  std::vector<std::pair<std::string, std::string>> out;
  auto* templates = services.getService<templates::TemplateStringsService>();
  if (templates == nullptr) return out;
  for (const std::string& name : templates->findAllVariables()) {
    Result<std::string> value = templates->getVariable(name);
    if (value.hasValue()) out.emplace_back(name, std::move(value).value());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// --- errors ------------------------------------------------------------------

Error detailError(std::string message) {
  return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::move(message)}});
}

Error invalidScene(std::string detail) {
  Error error(ErrorId::EDITOR_SCENE_INPUT_INVALID);
  error.appendCause(detailError(std::move(detail)));
  return error;
}

Error invalidBlocks(std::string detail) {
  Error error(ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  error.appendCause(detailError(std::move(detail)));
  return error;
}

// Thrown inside a load to stop it with a prepared error.
struct LoadFailure {
  Error error;
};

// Runs `body`; every exception becomes an error made by `wrap`.
template <typename Wrap, typename Body>
Result<void> guardedLoad(Wrap&& wrap, Body&& body) {
  try {
    body();
    return {};
  } catch (const LoadFailure& failure) {
    return failure.error;
  } catch (const types::JsonFormError& e) {
    // A value beyond a limit the settings hold (a text too long) fails the
    // load with that limit's own error.
    if (e.error().contains(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED)) return e.error();
    return wrap(e.what());
  } catch (const std::exception& e) {
    return wrap(e.what());
  } catch (...) {
    return wrap("unknown failure");
  }
}

// --- JSON text ---------------------------------------------------------------

// Parses strict JSON (one value, no comments) iteratively.
bool parseStrict(const std::string& text, Json& document) {
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  return !document.HasParseError();
}

// The same, in place: the document's strings point into `text`, which must
// outlive it. The in-place parser ends at the first NUL, so a NUL anywhere
// (never valid JSON text) refuses the text here.
bool parseStrictInPlace(std::string& text, Json& document) {
  if (text.find('\0') != std::string::npos) return false;
  document.ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data());
  return !document.HasParseError();
}

// Documents run to hundreds of megabytes: copied as one block.
void assignText(std::vector<std::uint8_t>& bytes, std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  bytes.assign(data, data + text.size());
}

std::string_view textOf(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

const JsonValue* member(const JsonValue& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

[[noreturn]] void failMissing(const char* name) {
  throw cereal::Exception(fmt::format("JSON Parsing failed - provided NVP ({}) not found", name));
}

const JsonValue& required(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  if (!value) failMissing(name);
  return *value;
}

std::uint32_t idOf(const JsonValue& value, const char* name) {
  if (!value.IsUint()) failWrongType(name);
  return value.GetUint();
}

bool isUsableId(std::uint32_t id) {
  return id != ecs::toIntegral(ecs::nullEntity) && ecs::entityIndex(Entity{id}) <= ecs::kMaxEntityIndex;
}

// --- hierarchy checks ----------------------------------------------------------

// Parent per child; a child may not have two different parents, and
// following parents never comes back to where it started.
class ForestCheck {
 public:
  explicit ForestCheck(const std::unordered_set<std::uint32_t>& known) : known_(known) {}

  void addEdge(std::uint32_t parent, std::uint32_t child) {
    if (!known_.contains(parent)) fail(fmt::format("the hierarchy names the unknown block {}", parent));
    if (!known_.contains(child)) fail(fmt::format("the hierarchy names the unknown block {}", child));
    if (parent == child) fail(fmt::format("block {} is its own child", child));
    const auto [it, inserted] = parentOf_.emplace(child, parent);
    if (!inserted && it->second != parent) fail(fmt::format("block {} has two parents", child));
  }

  void requireAcyclic() const {
    // 0 unvisited, 1 on the current walk, 2 known to end at a root.
    std::unordered_map<std::uint32_t, int> state;
    for (const auto& [start, unused] : parentOf_) {
      std::vector<std::uint32_t> walk;
      std::uint32_t node = start;
      while (true) {
        int& s = state[node];
        if (s == 2) break;
        if (s == 1) fail(fmt::format("the hierarchy has a cycle through block {}", node));
        s = 1;
        walk.push_back(node);
        const auto up = parentOf_.find(node);
        if (up == parentOf_.end()) break;
        node = up->second;
        if (walk.size() > kMaxHierarchyDepth) fail("the hierarchy is too deep");
      }
      for (const std::uint32_t n : walk) state[n] = 2;
    }
  }

  const std::unordered_map<std::uint32_t, std::uint32_t>& parents() const { return parentOf_; }

 private:
  [[noreturn]] static void fail(std::string message) { throw cereal::Exception(std::move(message)); }

  const std::unordered_set<std::uint32_t>& known_;
  std::unordered_map<std::uint32_t, std::uint32_t> parentOf_;
};

// One hierarchy record read from the document tree: the root and the child
// lists per parent, in document order (the first of two equal keys wins).
struct HierarchyRecord {
  std::uint32_t root = ecs::toIntegral(ecs::nullEntity);
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> children;
};

HierarchyRecord readHierarchy(const JsonValue& value, ForestCheck& forest) {
  if (!value.IsObject()) failWrongType("hierarchy");
  HierarchyRecord record;
  record.root = idOf(required(value, "root"), "root");
  const JsonValue& children = required(value, "children");
  if (!children.IsArray()) failWrongType("children");
  std::unordered_set<std::uint32_t> seen;
  for (const JsonValue& entry : children.GetArray()) {
    if (!entry.IsObject()) failWrongType("children");
    const std::uint32_t parent = idOf(required(entry, "key"), "key");
    const JsonValue& list = required(entry, "value");
    if (!list.IsArray()) failWrongType("value");
    if (!seen.insert(parent).second) continue;
    std::vector<std::uint32_t> ids;
    ids.reserve(list.Size());
    for (const JsonValue& child : list.GetArray()) {
      const std::uint32_t id = idOf(child, "value");
      forest.addEdge(parent, id);
      ids.push_back(id);
    }
    record.children.emplace_back(parent, std::move(ids));
  }
  return record;
}

// --- references ------------------------------------------------------------------

// Every entity a block names in its render-block references.
template <typename F>
void forEachRenderReference(ecs::Registry& registry, Entity block, F&& visit) {
  if (const auto* fill = registry.tryGet<designblocks::Fill>(block)) visit(fill->value);
  if (const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block)) visit(shape->value);
  if (const auto* blur = registry.tryGet<designblocks::Blur>(block)) visit(blur->value);
  if (const auto* effects = registry.tryGet<designblocks::DesignBlockEffectsStack>(block)) {
    for (const Entity e : effects->effects) visit(e);
  }
  if (const auto* animations = registry.tryGet<animation::BlockAnimations>(block)) {
    visit(animations->in);
    visit(animations->loop);
    visit(animations->out);
  }
}

// Rewrites the render-block references through `map` (document id to
// entity). Ids the document does not hold are dropped.
void remapReferences(ecs::Registry& registry, Entity block, const std::function<Entity(Entity)>& map) {
  auto one = [&](Entity e) { return e == ecs::nullEntity ? e : map(e); };
  if (registry.allOf<designblocks::Fill>(block)) {
    registry.patch<designblocks::Fill>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::DesignBlockShape>(block)) {
    registry.patch<designblocks::DesignBlockShape>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::Blur>(block)) {
    registry.patch<designblocks::Blur>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::DesignBlockEffectsStack>(block)) {
    registry.patch<designblocks::DesignBlockEffectsStack>(block, [&](auto& c) {
      std::vector<Entity> mapped;
      for (const Entity e : c.effects) {
        const Entity m = one(e);
        if (m != ecs::nullEntity) mapped.push_back(m);
      }
      c.effects = std::move(mapped);
    });
  }
  if (registry.allOf<animation::BlockAnimations>(block)) {
    registry.patch<animation::BlockAnimations>(block, [&](auto& c) {
      c.in = one(c.in);
      c.loop = one(c.loop);
      c.out = one(c.out);
    });
  }
  if (registry.allOf<designblocks::RenderBlockConnections>(block)) {
    registry.patch<designblocks::RenderBlockConnections>(block, [&](auto& c) {
      std::unordered_set<Entity> mapped;
      for (const Entity e : c.connections) {
        const Entity m = one(e);
        if (m != ecs::nullEntity) mapped.insert(m);
      }
      c.connections = std::move(mapped);
    });
  }
}

// Checks that the render-block references of the read blocks name render
// blocks, and that the hierarchy holds design blocks only.
void checkReferenceKinds(ecs::Registry& registry, const std::unordered_map<std::uint32_t, Entity>& byId,
                         const std::unordered_map<std::uint32_t, std::uint32_t>& parents) {
  auto isRender = [&](Entity e) { return registry.allOf<designblocks::RenderBlockTag>(e); };
  for (const auto& [id, block] : byId) {
    forEachRenderReference(registry, block, [&](Entity target) {
      const auto it = byId.find(ecs::toIntegral(target));
      if (it != byId.end() && !isRender(it->second)) {
        throw cereal::Exception(
            fmt::format("block {} refers to block {}, which is not a render block", id, ecs::toIntegral(target)));
      }
    });
    if (const auto* connections = registry.tryGet<designblocks::RenderBlockConnections>(block)) {
      for (const Entity target : connections->connections) {
        const auto it = byId.find(ecs::toIntegral(target));
        if (it != byId.end() && isRender(it->second)) {
          throw cereal::Exception(
              fmt::format("render block {} is connected to render block {}", id, ecs::toIntegral(target)));
        }
      }
    }
  }
  for (const auto& [child, parent] : parents) {
    const auto c = byId.find(child);
    const auto p = byId.find(parent);
    if ((c != byId.end() && isRender(c->second)) || (p != byId.end() && isRender(p->second))) {
      throw cereal::Exception(fmt::format("the hierarchy places render block {} in the block tree", child));
    }
  }
}

// --- small helpers -----------------------------------------------------------------

bool isPageTitle(ecs::Registry& registry, Entity e) {
  const auto* kind = registry.tryGet<designblocks::DesignBlockKind>(e);
  return kind && kind->value == kPageTitleKind;
}

template <typename T>
void addTag(ecs::Registry& registry, Entity e) {
  registry.getOrEmplace<T>(e);
}

void writeIdArray(cereal::JSONOutputArchive& archive, const char* name, const std::vector<Entity>& ids) {
  writeArray(archive, name, [&] {
    for (const Entity e : ids) {
      unsigned id = ecs::toIntegral(e);
      archive(id);
    }
  });
}

void writeHierarchy(cereal::JSONOutputArchive& archive, Entity root,
                    const std::vector<std::pair<Entity, std::vector<Entity>>>& children) {
  writeUint(archive, "root", ecs::toIntegral(root));
  writeArray(archive, "children", [&] {
    for (const auto& [parent, list] : children) {
      writeElement(archive, [&] {
        writeUint(archive, "key", ecs::toIntegral(parent));
        writeIdArray(archive, "value", list);
      });
    }
  });
}

// Sets the parent's children to `list` (sorted by a stored sibling order
// when the first child has one) and gives each child its Parent.
void applyChildren(ecs::Registry& registry, Entity parent, std::vector<Entity> list) {
  if (!list.empty() && registry.allOf<designblocks::LegacySortingOrder>(list.front())) {
    std::stable_sort(list.begin(), list.end(), [&](Entity a, Entity b) {
      const auto* oa = registry.tryGet<designblocks::LegacySortingOrder>(a);
      const auto* ob = registry.tryGet<designblocks::LegacySortingOrder>(b);
      return (oa ? oa->value : 0) < (ob ? ob->value : 0);
    });
  }
  for (const Entity child : list) registry.emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
  registry.emplaceOrReplace<scene::Children>(parent, scene::Children{std::move(list)});
}

// Queues one legacy flip command when any block still carries old flips.
void queueLegacyFlips(core::ServiceRegistry& services, ecs::Registry& registry) {
  const auto* flips = registry.findStorage<NeedsLegacyFlip>();
  if (!flips || flips->empty()) return;
  auto* queue = services.getService<commands::CommandQueue>();
  auto* main = services.getService<entities::MainEntitiesService>();
  if (!queue || !main) return;
  const Entity command = main->registry.create();
  main->registry.emplace<LegacyFlipCommand>(command);
  queue->enqueue(commands::CommandBuffer{command});
}

// Renders the resource URIs of a block and of its render blocks with
// "scene_root" set to `base`.
void rewriteSceneRootUris(core::ServiceRegistry& services, Entity block, const std::string& base) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  const auto* variables = services.getService<templates::TemplateStringsService>();
  std::vector<Entity> blocks{block};
  for (const Entity r : designblocks::DesignBlockUtils::collectRenderBlocks(block, scene)) blocks.push_back(r);
  for (const Entity e : blocks) {
    const auto* type = scene.registry.tryGet<designblocks::DesignBlockType>(e);
    designblocks::IDesignBlock* object = type ? types.tryGet(type->key) : nullptr;
    if (!object) continue;
    object->iterateResources(scene, e, {}, [&](std::string& uri) { uri = renderSceneRootUri(variables, uri, base); });
  }
}

// Renders the font URIs of the document typefaces with "scene_root" set
// to `base`.
void rewriteSceneRootFontUris(core::ServiceRegistry& services, const std::string& base) {
  auto* assets = services.getService<assets::AssetRegistry>();
  assets::LocalAssetSource* source = assets != nullptr ? assets::documentTypefaceSource(*assets) : nullptr;
  if (source == nullptr) return;
  const auto* variables = services.getService<templates::TemplateStringsService>();
  for (assets::AssetDefinition& asset : source->getAssets()) {
    if (!asset.payload.typeface) continue;
    for (assets::Font& font : asset.payload.typeface->fonts) font.uri = renderSceneRootUri(variables, font.uri, base);
  }
}

// Renders the resource URIs of `blocks` (and of their render blocks) and
// the font URIs of the document typefaces with "scene_root" set to the
// base of the document's location.
void rewriteUrisFromSource(core::ServiceRegistry& services, const std::vector<Entity>& blocks,
                           const std::string& source) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::string base = baseOfUri(source);
  for (const Entity e : blocks) {
    if (registry.valid(e)) rewriteSceneRootUris(services, e, base);
  }
  rewriteSceneRootFontUris(services, base);
}

// The typeface assets that the texts of `blocks` name, in the order of the
// document typeface source.
std::vector<assets::AssetDefinition> typefacesOfTexts(core::ServiceRegistry& services,
                                                      const std::vector<Entity>& blocks) {
  std::vector<assets::AssetDefinition> out;
  auto* assets = services.getService<assets::AssetRegistry>();
  const assets::LocalAssetSource* source = assets != nullptr ? assets::documentTypefaceSource(*assets) : nullptr;
  if (source == nullptr) return out;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::unordered_set<std::string> names;
  for (const Entity e : blocks) {
    const auto* text = registry.tryGet<designblocks::Text>(e);
    if (text == nullptr) continue;
    if (!text->typeface.empty()) names.insert(text->typeface);
    for (const designblocks::TextRunProps& run : text->textRuns) {
      if (!run.typeface.empty()) names.insert(run.typeface);
    }
  }
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (asset.payload.typeface && names.contains(asset.payload.typeface->name)) out.push_back(asset);
  }
  return out;
}

void writeDocumentTypefaces(cereal::JSONOutputArchive& out, const std::vector<assets::AssetDefinition>& typefaces) {
  writeArray(out, "documentTypefaces", [&] {
    for (const assets::AssetDefinition& asset : typefaces) {
      writeElement(out, [&] { serialize::saveAssetDefinition(out, asset); });
    }
  });
}

// The records of a scene document that change engine state, read on the
// side before the scene is replaced.
struct SceneDocumentState {
  std::optional<scene::SpotColorRegistry> spotColors;
  std::optional<scene::CutoutSpotColorRegistry> cutoutColors;
  std::optional<std::vector<std::pair<std::string, std::string>>> templateStrings;
  std::optional<settings::QORSettings> settings;
  std::optional<std::vector<assets::AssetDefinition>> typefaces;
};

void readTemplateStrings(cereal::JSONInputArchive& archive, std::vector<std::pair<std::string, std::string>>& out) {
  readNode(archive, "templateStrings", [&] {
    readVersion(archive);
    readArray(archive, "variables", [&](std::size_t) {
      readElement(archive, [&] {
        std::string key = readString(archive, "key");
        std::string value = readString(archive, "value");
        out.emplace_back(std::move(key), std::move(value));
      });
    });
  });
}

// The element objects of a document: id and position in the array.
struct ElementEntry {
  std::uint32_t id = 0;
  std::size_t index = 0;
};

// Reads every element of the document's "designElements" into entities that
// `entityFor` gives; `oldForm` elements are {"key": id, "value": record}.
void readElements(serialize::JSONInputArchive& archive, const std::vector<ElementEntry>& entries, bool oldForm,
                  const std::function<Entity(std::uint32_t)>& entityFor, const char* arrayName = "designElements") {
  cereal::JSONInputArchive& base = archive;
  readArray(base, arrayName, [&](std::size_t i) {
    readElement(base, [&] {
      const std::uint32_t id = entries.at(i).id;
      const Entity block = entityFor(id);
      if (oldForm) {
        archive.entity = id;
        readNode(base, "value", [&] { serialize::loadDesignBlock(archive, block); });
      } else {
        serialize::loadDesignBlock(archive, block);
      }
    });
  });
}

std::vector<ElementEntry> scanElements(const JsonValue& elements, bool oldForm, bool uniqueIds) {
  if (!elements.IsArray()) failWrongType("designElements");
  std::vector<ElementEntry> entries;
  entries.reserve(elements.Size());
  std::unordered_set<std::uint32_t> seen;
  for (const JsonValue& element : elements.GetArray()) {
    if (!element.IsObject()) failWrongType("designElements");
    std::uint32_t id = 0;
    if (oldForm) {
      id = idOf(required(element, "key"), "key");
      if (!required(element, "value").IsObject()) failWrongType("value");
    } else {
      id = idOf(required(element, "entity"), "entity");
    }
    if (!isUsableId(id)) throw cereal::Exception(fmt::format("element id {} cannot name a block", id));
    if (!seen.insert(id).second && uniqueIds) {
      throw cereal::Exception(fmt::format("element id {} occurs twice", id));
    }
    entries.push_back({id, entries.size()});
  }
  return entries;
}

}  // namespace

std::string renderSceneRootUri(const templates::TemplateStringsService* variables, const std::string& uri,
                               const std::string& base) {
  // Text without a tag renders as itself.
  if (uri.find('{') == std::string::npos && uri.find("##") == std::string::npos) return uri;
  const templates::TemplateStringsService none;
  try {
    return templates::renderTemplate(variables != nullptr ? *variables : none, uri, {{"scene_root", base}});
  } catch (const templates::TemplateError&) {
    return uri;
  }
}

std::string baseOfUri(const std::string& uriText) {
  std::string text = uriText.substr(0, uriText.find('#'));
  text = text.substr(0, text.find('?'));
  std::size_t pathStart = 0;
  if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) {
    pathStart = text.find('/', scheme + 3);
    if (pathStart == std::string::npos) return text;
  }
  const std::size_t last = text.rfind('/');
  if (last == std::string::npos || last < pathStart) return text;
  return text.substr(0, last);
}

// ===========================================================================
// Scene documents: writing

namespace {

// The scene a save writes: `scene`, or without one the scene block made
// last.
Entity sceneToWrite(ecs::Registry& registry, Entity scene) {
  if (scene != ecs::nullEntity) return scene;
  if (const auto* types = registry.findStorage<designblocks::DesignBlockType>()) {
    for (std::size_t pos = types->size(); pos > 0; --pos) {
      const Entity e = types->at(pos - 1);
      if (registry.get<designblocks::DesignBlockType>(e).key == designblocks::kSceneTypeKey) return e;
    }
  }
  return scene;
}

// The blocks a scene document holds, the block made last first: the scene,
// the design blocks of that scene or of none (neither generated nor page
// titles) and every render block.
std::vector<Entity> blocksToWrite(ecs::Registry& registry, Entity scene) {
  std::vector<Entity> elements;
  const auto* tags = registry.findStorage<designblocks::DesignBlockTag>();
  for (std::size_t pos = tags ? tags->size() : 0; pos > 0; --pos) {
    const Entity e = tags->at(pos - 1);
    if (registry.allOf<designblocks::GeneratedDesignBlockTag>(e) || isPageTitle(registry, e)) continue;
    if (registry.allOf<scene::SceneTag>(e)) {
      if (e == scene) elements.push_back(e);
      continue;
    }
    if (registry.allOf<designblocks::RenderBlockTag>(e)) {
      elements.push_back(e);
      continue;
    }
    const auto* ref = registry.tryGet<scene::SceneRef>(e);
    if (!ref || ref->value == scene) elements.push_back(e);
  }
  return elements;
}

// The hierarchy a scene document holds: the children of each written block
// (page titles left out), and the root.
struct WrittenHierarchy {
  Entity root = ecs::nullEntity;
  std::vector<std::pair<Entity, std::vector<Entity>>> children;
};

WrittenHierarchy hierarchyToWrite(entities::SceneEntitiesService& sceneEntities, const std::vector<Entity>& elements) {
  auto& registry = sceneEntities.registry;
  WrittenHierarchy hierarchy;
  for (const Entity e : elements) {
    std::vector<Entity> children;
    designblocks::DesignBlockUtils::collectChildren(e, sceneEntities, false, false, children);
    std::erase_if(children, [&](Entity c) { return isPageTitle(registry, c); });
    hierarchy.children.emplace_back(e, std::move(children));
    if (registry.allOf<scene::RootSceneTag>(e)) hierarchy.root = e;
  }
  return hierarchy;
}

// The selected design blocks, the one selected last first; generated blocks
// and page titles are left out.
std::vector<Entity> selectionToWrite(ecs::Registry& registry) {
  std::vector<Entity> selected;
  const auto* tags = registry.findStorage<selection::SelectedTag>();
  for (std::size_t pos = tags ? tags->size() : 0; pos > 0; --pos) {
    const Entity e = tags->at(pos - 1);
    if (registry.allOf<designblocks::DesignBlockTag>(e) && !registry.allOf<designblocks::GeneratedDesignBlockTag>(e) &&
        !isPageTitle(registry, e)) {
      selected.push_back(e);
    }
  }
  return selected;
}

// The spot colours and cut-out colours of the engine (an empty and a
// default registry without them).
void writeSpotColors(cereal::JSONOutputArchive& out, core::ServiceRegistry& services) {
  const auto* spots = services.getService<scene::SpotColorRegistry>();
  const scene::SpotColorRegistry empty;
  out(cereal::make_nvp("spotColors", spots ? *spots : empty));
  const auto* cutouts = services.getService<scene::CutoutSpotColorRegistry>();
  const scene::CutoutSpotColorRegistry defaults;
  out(cereal::make_nvp("cutoutSpotColors", cutouts ? *cutouts : defaults));
}

void writeTemplateStrings(cereal::JSONOutputArchive& out, core::ServiceRegistry& services) {
  writeNode(out, "templateStrings", [&] {
    writeVersion(out, 1);
    const std::vector<std::pair<std::string, std::string>> variables = templateVariables(services);
    writeArray(out, "variables", [&] {
      for (const auto& [key, value] : variables) {
        writeElement(out, [&] {
          writeString(out, "key", key);
          writeString(out, "value", value);
        });
      }
    });
  });
}

// A stream over room reserved for a few kilobytes per element, so that a
// large document is not copied each time the stream outgrows its buffer;
// room never written is never touched. The room of the last save (`json`)
// is used again when it is large enough: its pages are mapped already.
constexpr std::size_t kReservedBytesPerElement = 4096;

std::ostringstream streamWithRoomFor(std::size_t elements, std::string&& json) {
  const std::size_t room = (elements + 1) * kReservedBytesPerElement;
  std::string reserved = std::move(json);
  reserved.clear();
  if (reserved.capacity() < room) {
    reserved = std::string();
    reserved.reserve(room);
    utils::adviseHugePages(reserved.data(), reserved.capacity());
  }
  return std::ostringstream(std::move(reserved));
}

}  // namespace

Result<void> SceneSerializer::writeSceneJson(core::ServiceRegistry& services, std::string& json, Entity scene,
                                             bool partOfArchive) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::size_t elements = blocksToWrite(registry, sceneToWrite(registry, scene)).size();
  std::ostringstream stream = streamWithRoomFor(elements, std::move(json));
  Result<void> written = writeSceneDocument(services, stream, scene, partOfArchive);
  if (!written) return written;
  json = std::move(stream).str();
  return {};
}

Result<void> SceneSerializer::writeSceneDocument(core::ServiceRegistry& services, std::ostream& stream, Entity scene,
                                                 bool partOfArchive) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  scene = sceneToWrite(registry, scene);
  const std::vector<Entity> elements = blocksToWrite(registry, scene);
  const WrittenHierarchy hierarchy = hierarchyToWrite(sceneEntities, elements);
  const std::vector<assets::AssetDefinition> typefaces = typefacesOfTexts(services, elements);
  const std::vector<Entity> selected = selectionToWrite(registry);

  return guardedLoad(
      [](const std::string& message) { return detailError(fmt::format("Could not write the scene: {}", message)); },
      [&] {
        serialize::JSONOutputArchive archive(stream, &services);
        cereal::JSONOutputArchive& out = archive;
        writeString(out, "format", kSceneFormat);
        writeString(out, "version", serialize::versionToString(serialize::kSceneDocumentVersion));
        writeArray(out, "designElements", [&] {
          for (const Entity e : elements) {
            writeElement(out, [&] {
              writeUint(out, "entity", ecs::toIntegral(e));
              serialize::saveDesignBlock(archive, e);
            });
          }
        });
        writeNode(out, "hierarchy", [&] { writeHierarchy(out, hierarchy.root, hierarchy.children); });
        writeIdArray(out, "selected", selected);
        writeBool(out, "isPartOfArchive", partOfArchive);
        writeSpotColors(out, services);
        writeDocumentTypefaces(out, typefaces);
        writeTemplateStrings(out, services);
        if (auto* main = services.getService<entities::MainEntitiesService>()) {
          const auto& record = getSingletonComponent<settings::QORSettings>(main->registry);
          writeNode(out, "settings", [&] {
            Result<void> saved = settings::save(out, record);
            if (!saved) throw LoadFailure{saved.error()};
          });
        }
        writeArray(out, "externalImageAssets", [] {});
        writeArray(out, "externalAssetCategories", [] {});
      });
}

void SceneSerializer::keepJsonBuffer(std::string&& json) {
  // A buffer far larger than common documents is given back.
  constexpr std::size_t kKeptJsonBufferBytes = std::size_t{64} << 20;
  if (json.capacity() <= kKeptJsonBufferBytes) jsonBuffer_ = std::move(json);
}

std::optional<std::vector<std::uint8_t>> SceneSerializer::compressedDocument(core::ServiceRegistry& services,
                                                                            std::string_view json,
                                                                            const serialize::CompressionOptions& options) {
  if (options.format == compression::CompressionFormat::None) return std::nullopt;
  auto* compressor = services.getService<compression::ICompressionService>();
  if (!compressor) return std::nullopt;
  auto compressed = compressor->compress(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                                         compression::CompressionConfig{options.format, options.level});
  if (!compressed) return std::nullopt;
  return std::move(*compressed);
}

std::optional<Result<std::vector<std::uint8_t>>> SceneSerializer::streamedDocument(
    core::ServiceRegistry& services, Entity scene, const serialize::CompressionOptions& options, bool partOfArchive) {
  if (!options.streamed || options.format == compression::CompressionFormat::None) return std::nullopt;
  auto* compressor = services.getService<compression::ICompressionService>();
  std::unique_ptr<compression::CompressingStream> packer =
      compressor ? compressor->openStream(compression::CompressionConfig{options.format, options.level}) : nullptr;
  if (!packer) return std::nullopt;
  std::ostream stream(packer.get());
  Result<void> written = writeSceneDocument(services, stream, scene, partOfArchive);
  if (!written) return Result<std::vector<std::uint8_t>>(written.error());
  auto packed = packer->finish();
  // A stream that could not be packed leaves the document to the writer of
  // whole texts, which keeps it plain when it cannot be compressed either.
  if (!packed || !stream) return std::nullopt;
  return Result<std::vector<std::uint8_t>>(std::move(*packed));
}

Result<void> SceneSerializer::saveScene(core::ServiceRegistry& services, std::vector<std::uint8_t>& output,
                                        Entity scene, const serialize::CompressionOptions& options,
                                        bool partOfArchive) {
  if (auto streamed = streamedDocument(services, scene, options, partOfArchive)) {
    if (!*streamed) return streamed->error();
    if (options.stringForm) {
      assignText(output, serialize::encodeQOR2String(**streamed));
    } else {
      output = std::move(**streamed);
    }
    return {};
  }
  std::string json = std::move(jsonBuffer_);
  Result<void> written = writeSceneJson(services, json, scene, partOfArchive);
  if (!written) return written;

  // 7. the output form
  if (auto compressed = compressedDocument(services, json, options)) {
    if (options.stringForm) {
      assignText(output, serialize::encodeQOR2String(*compressed));
    } else {
      output = std::move(*compressed);
    }
  } else if (options.stringForm) {
    serialize::encodeQOR1String(json, output);
  } else {
    assignText(output, json);
  }
  keepJsonBuffer(std::move(json));
  return {};
}

Result<void> SceneSerializer::saveSceneText(core::ServiceRegistry& services, std::string& output, Entity scene,
                                            const serialize::CompressionOptions& options, bool partOfArchive) {
  if (options.stringForm && options.format == compression::CompressionFormat::None) {
    // The envelope is written as the text is: the text is never held whole.
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    const std::size_t elements = blocksToWrite(registry, sceneToWrite(registry, scene)).size();
    serialize::QOR1TextStream envelope((elements + 1) * kReservedBytesPerElement);
    std::ostream stream(&envelope);
    Result<void> written = writeSceneDocument(services, stream, scene, partOfArchive);
    if (!written) return written;
    output = envelope.finish();
    return {};
  }
  std::string json = std::move(jsonBuffer_);
  Result<void> written = writeSceneJson(services, json, scene, partOfArchive);
  if (!written) return written;

  if (auto compressed = compressedDocument(services, json, options)) {
    if (options.stringForm) {
      output = serialize::encodeQOR2String(*compressed);
    } else {
      output.assign(reinterpret_cast<const char*>(compressed->data()), compressed->size());
    }
  } else if (options.stringForm) {
    output = serialize::encodeQOR1String(json);
  } else {
    // The text itself: the buffer goes out whole, and the next save makes
    // a new one.
    output = std::move(json);
    return {};
  }
  keepJsonBuffer(std::move(json));
  return {};
}

// ===========================================================================
// Scene documents: reading

Result<void> SceneSerializer::loadScene(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                        const std::optional<types::URI>& source, bool applyDocumentState) {
  std::vector<std::uint8_t> owned;
  // Nested "QOR2" envelopes each shrink the input, so this ends.
  while (bytes.size() >= 5 && std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "QOR2") {
    auto decoded = serialize::decodeQOR2String(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    owned = decoded ? std::move(*decoded) : std::vector<std::uint8_t>{};
    bytes = owned;
  }
  if (auto* compressor = services.getService<compression::ICompressionService>();
      compressor && compressor->detectFormat(bytes) == compression::CompressionFormat::Zstd) {
    auto decompressed = compressor->decompressText(bytes, compression::CompressionFormat::Zstd, 0);
    if (!decompressed) return Error(ErrorId::EDITOR_SCENE_DECOMPRESS_FAILED);
    if (decompressed->starts_with("QOR1")) {
      return loadSceneFromString(services, *decompressed, source, applyDocumentState);
    }
    return loadSceneText(services, *decompressed, source, applyDocumentState);
  }
  return loadSceneFromString(services, textOf(bytes), source, applyDocumentState);
}

namespace {

// --- scene documents: the steps of a load ------------------------------------------

// The version of a document from its "version" text; `invalid` makes the
// error of a version that is not one.
Result<DocumentVersion> readDocumentVersion(const JsonValue& versionText, Error (*invalid)(std::string)) {
  if (!versionText.IsString()) return invalid("\"version\" is not a text");
  const auto parsed =
      serialize::parseVersion(std::string_view(versionText.GetString(), versionText.GetStringLength()));
  if (!parsed) return invalid("\"version\" is not a version");
  return *parsed;
}

// What a scene document says about itself: its version and whether it is
// part of an archive.
struct SceneHeader {
  DocumentVersion version;
  bool partOfArchive = false;

  bool atLeast(int major, int minor, int patch) const {
    return serialize::isAtLeast(version, at(major, minor, patch));
  }
  bool below(int major, int minor, int patch) const { return serialize::isBelow(version, at(major, minor, patch)); }
  // Documents up to 1.2.0 write each element as {"key": id, "value": record}.
  bool oldForm() const { return serialize::isAtMost(version, DocumentVersion{1, 2, 0, {}}); }

 private:
  static DocumentVersion at(int major, int minor, int patch) {
    return DocumentVersion{static_cast<std::int16_t>(major), static_cast<std::int16_t>(minor),
                           static_cast<std::int16_t>(patch), {}};
  }
};

// Parses the text (in place: `document` points into `text`) and checks the
// keys every scene document has: the format, the version and, from 1.5.0,
// whether the document is part of an archive, which needs its location.
Result<SceneHeader> readSceneHeader(std::string& text, Json& document, const std::optional<types::URI>& source) {
  if (!parseStrictInPlace(text, document)) return Error(ErrorId::EDITOR_SCENE_INPUT_INVALID);
  for (const char* key : {"format", "version"}) {
    if (!document.IsObject() || !member(document, key)) {
      return Error(ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY, {{"key", std::string(key)}});
    }
  }
  const JsonValue& format = *member(document, "format");
  if (!format.IsString() ||
      (std::string_view(format.GetString(), format.GetStringLength()) != kSceneFormat &&
       std::string_view(format.GetString(), format.GetStringLength()) != kLegacySceneFormat)) {
    return Error(ErrorId::EDITOR_UNSUPPORTED_SERIALIZATION_FORMAT);
  }
  Result<DocumentVersion> version = readDocumentVersion(*member(document, "version"), invalidScene);
  if (!version) return version.error();
  SceneHeader header{*version};
  if (header.atLeast(1, 5, 0)) {
    const JsonValue* flag = member(document, "isPartOfArchive");
    if (!flag) return invalidScene("JSON Parsing failed - provided NVP (isPartOfArchive) not found");
    if (!flag->IsBool()) return invalidScene("Serialization JSON error - member (isPartOfArchive) has the wrong type");
    header.partOfArchive = flag->GetBool();
    if (header.partOfArchive && !source) return Error(ErrorId::EDITOR_SCENE_REQUIRES_URL_LOAD);
  }
  return header;
}

// The structure of a scene document: its elements, its hierarchy (a forest
// of known blocks, rooted in one of them) and its selection.
struct SceneStructure {
  std::vector<ElementEntry> entries;
  HierarchyRecord hierarchy;
  std::unordered_map<std::uint32_t, std::uint32_t> parents;
  std::vector<std::uint32_t> selectedIds;
};

Result<SceneStructure> checkSceneStructure(const Json& document, const SceneHeader& header) {
  SceneStructure structure;
  Result<void> checked = guardedLoad(invalidScene, [&] {
    structure.entries = scanElements(required(document, "designElements"), header.oldForm(), true);
    std::unordered_set<std::uint32_t> known;
    for (const auto& entry : structure.entries) known.insert(entry.id);
    ForestCheck forest(known);
    structure.hierarchy = readHierarchy(required(document, "hierarchy"), forest);
    serialize::requireKnownHierarchyParents(structure.hierarchy.children, known);
    forest.requireAcyclic();
    structure.parents = forest.parents();
    const std::uint32_t root = structure.hierarchy.root;
    if (root != ecs::toIntegral(ecs::nullEntity) && !known.contains(root)) {
      throw cereal::Exception(fmt::format("the hierarchy's root {} is not a block of the document", root));
    }
    if (header.version.major > 1 || (header.version.major == 1 && header.version.minor >= 1)) {
      const JsonValue& selected = required(document, "selected");
      if (!selected.IsArray()) failWrongType("selected");
      for (const JsonValue& id : selected.GetArray()) structure.selectedIds.push_back(idOf(id, "selected"));
    }
    if (header.atLeast(1, 8, 0) && !required(document, "documentTypefaces").IsArray()) {
      failWrongType("documentTypefaces");
    }
  });
  if (!checked) return checked.error();
  return structure;
}

// Reads the records that change engine state: spot colours, and with
// `applyDocumentState` the cut-out colours, template strings and settings;
// the document's typefaces. The image assets of documents from 1.2.0 to
// before 1.6.0 are read over: their images are the fills' own.
void readDocumentState(core::ServiceRegistry& services, cereal::JSONInputArchive& in, const SceneHeader& header,
                       bool applyDocumentState, SceneDocumentState& state) {
  if (header.atLeast(1, 7, 0)) {
    state.spotColors.emplace();
    in(cereal::make_nvp("spotColors", *state.spotColors));
    if (applyDocumentState && header.atLeast(1, 9, 0)) {
      state.cutoutColors.emplace();
      in(cereal::make_nvp("cutoutSpotColors", *state.cutoutColors));
    }
  }
  if (applyDocumentState && header.atLeast(1, 9, 0)) {
    state.templateStrings.emplace();
    readTemplateStrings(in, *state.templateStrings);
    if (auto* main = services.getService<entities::MainEntitiesService>()) {
      // A variable's value is shown as text: it keeps to the text limit.
      for (const auto& [name, value] : *state.templateStrings) {
        if (auto refused = settings::checkTextLength(settings::getSettings(main->registry), value.size())) {
          throw LoadFailure{std::move(*refused)};
        }
      }
      state.settings = getSingletonComponent<settings::QORSettings>(main->registry);
      readNode(in, "settings", [&] {
        Result<void> loaded = settings::load(in, *state.settings);
        if (!loaded) throw LoadFailure{invalidScene(loaded.error().getMessage())};
      });
    }
  }
  if (header.atLeast(1, 8, 0)) state.typefaces = serialize::loadAssetDefinitions(in, "documentTypefaces");
  if (header.atLeast(1, 2, 0) && header.below(1, 6, 0)) {
    readArray(in, "externalImageAssets", [&](std::size_t) {
      readElement(in, [&] {
        const int version = readVersion(in);
        (void)readString(in, "id");
        (void)readString(in, version < 2 ? "imageUri" : "imageFileURI");
        (void)readString(in, "thumbPath");
        (void)readInt(in, "width");
        (void)readInt(in, "height");
      });
    });
  }
}

// The blocks a load made: by document id, and in the order they were made.
struct LoadedBlocks {
  std::unordered_map<std::uint32_t, Entity> byId;
  std::vector<Entity> order;
};

// Reads every element of the document into the entity of its own id
// (where that id is free, else into a new one).
LoadedBlocks readElementsUnderTheirIds(core::ServiceRegistry& services, Json& document,
                                       const SceneStructure& structure, bool oldForm) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  LoadedBlocks blocks;
  serialize::JSONInputArchive archive(document, &services);
  readElements(archive, structure.entries, oldForm, [&](std::uint32_t id) {
    const Entity e = registry.create(Entity{id});
    blocks.byId.emplace(id, e);
    blocks.order.push_back(e);
    return e;
  });
  return blocks;
}

// The first reading, aside (see AsideReading): the engine-state records and
// every element under its own id, with the kinds of their references
// checked. Nobody hears of it.
Result<void> readSceneAside(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                            const SceneStructure& structure, bool applyDocumentState, SceneDocumentState& state) {
  return guardedLoad(invalidScene, [&] {
    {
      serialize::JSONInputArchive archive(document, &services);
      readDocumentState(services, archive, header, applyDocumentState, state);
    }
    const LoadedBlocks read = readElementsUnderTheirIds(services, document, structure, header.oldForm());
    checkReferenceKinds(services.get<entities::SceneEntitiesService>().registry, read.byId, structure.parents);
  });
}

// The document's spot colours join the engine's (a name the engine has
// keeps its colour); with `applyDocumentState` the document sets the two
// cut-out colours (magenta when it lacks them) and the colour of each kind
// of cut-out line it names.
void mergeSpotColors(core::ServiceRegistry& services, const SceneDocumentState& state, bool applyDocumentState) {
  if (auto* spots = services.getService<scene::SpotColorRegistry>(); spots && state.spotColors) {
    for (const auto& [name, color] : state.spotColors->colors) {
      if (spots->colors.contains(name)) continue;
      spots->colors.emplace(name, color);
    }
    if (applyDocumentState) {
      for (const char* name : {"CutContour", "PerfCutContour"}) {
        const auto it = state.spotColors->colors.find(name);
        scene::SpotColorApproximation value =
            it != state.spotColors->colors.end()
                ? it->second
                : scene::SpotColorApproximation{types::RGBColor{1.0f, 0.0f, 1.0f}, types::CMYKColor{0.0f, 1.0f, 0.0f, 0.0f}};
        if (value.rgb) spots->setRGBApproximation(name, *value.rgb);
        if (value.cmyk) spots->setCMYKApproximation(name, *value.cmyk);
      }
    }
  }
  if (auto* cutouts = services.getService<scene::CutoutSpotColorRegistry>(); cutouts && state.cutoutColors) {
    for (const auto type : {types::CutoutType::Solid, types::CutoutType::Dashed}) {
      if (state.cutoutColors->spotColorPerType.contains(type)) {
        cutouts->setSpotColorForType(type, state.cutoutColors->getSpotColorForType(type));
      }
    }
  }
}

// Maps the references of every block from document ids to the blocks made;
// ids the document does not hold are dropped.
void remapAllReferences(ecs::Registry& registry, const LoadedBlocks& blocks) {
  auto mapped = [&](Entity e) {
    const auto it = blocks.byId.find(ecs::toIntegral(e));
    return it == blocks.byId.end() ? ecs::nullEntity : it->second;
  };
  for (const Entity e : blocks.order) remapReferences(registry, e, mapped);
}

// Clears the scene and moves the blocks read aside in under their ids.
// When an element did not get its own id (two ids of the document share an
// entity index, or something took an id while the old scene went), the
// document is read again, each element into its id where that is free and
// into a new one otherwise. The references are mapped to the blocks made.
Result<LoadedBlocks> replaceScene(core::ServiceRegistry& services, Json& document, const SceneHeader& header,
                                  const SceneStructure& structure, AsideReading& reading) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  sceneEntities.clear();
  // The blocks come back under the ids they had (an undo reloads the scene
  // it replaces): the layout's nodes of the old blocks would take them for
  // blocks already laid out and leave them without frames. The next pass
  // lays the new scene out from scratch.
  if (auto* flexbox = services.getService<layout::FlexboxLayoutService>()) flexbox->changes().everything = true;
  LoadedBlocks blocks;
  blocks.order.reserve(structure.entries.size());
  for (const auto& entry : structure.entries) blocks.order.push_back(Entity{entry.id});
  if (reading.moveIn(blocks.order)) {
    for (const Entity e : blocks.order) blocks.byId.emplace(ecs::toIntegral(e), e);
  } else {
    Result<void> built = guardedLoad(invalidScene, [&] {
      blocks = readElementsUnderTheirIds(services, document, structure, header.oldForm());
    });
    if (!built) {
      // Only reachable when a block type reads differently the second time.
      sceneEntities.clear();
      return built.error();
    }
  }
  remapAllReferences(sceneEntities.registry, blocks);
  return blocks;
}

// The post-read fix-ups of the blocks' types.
void runPostDeserialize(core::ServiceRegistry& services, const std::vector<Entity>& order) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  for (const Entity e : order) {
    if (!registry.valid(e)) continue;
    if (auto* object = types.tryGet(registry.get<designblocks::DesignBlockType>(e).key)) {
      object->postDeserialize(services, e);
    }
  }
}

// Gives each parent of the hierarchy record its children.
void applyHierarchy(ecs::Registry& registry, const HierarchyRecord& hierarchy,
                    const std::unordered_map<std::uint32_t, Entity>& byId) {
  for (const auto& [parent, list] : hierarchy.children) {
    std::vector<Entity> children;
    for (const std::uint32_t id : list) children.push_back(byId.at(id));
    applyChildren(registry, byId.at(parent), std::move(children));
  }
}

// The root of the loaded scene (marked as such), null for a document
// without one. Old text records get their font sizes by the root's design
// unit.
Entity markRoot(ecs::Registry& registry, const HierarchyRecord& hierarchy, const LoadedBlocks& blocks) {
  if (hierarchy.root == ecs::toIntegral(ecs::nullEntity)) return ecs::nullEntity;
  const Entity root = blocks.byId.at(hierarchy.root);
  addTag<scene::RootSceneTag>(registry, root);
  if (const auto* props = registry.tryGet<designblocks::SceneProps>(root)) {
    designblocks::convertLegacyTextFontSizes(registry, *props);
  }
  return root;
}

void markSelection(ecs::Registry& registry, const std::vector<std::uint32_t>& selectedIds, const LoadedBlocks& blocks) {
  for (const std::uint32_t id : selectedIds) {
    if (const auto it = blocks.byId.find(id); it != blocks.byId.end()) {
      addTag<selection::SelectedTag>(registry, it->second);
    }
  }
}

// Gives every block the nearest scene among its ancestors as its SceneRef.
void setSceneReferences(ecs::Registry& registry, const std::vector<Entity>& order) {
  for (const Entity e : order) {
    Entity sceneOf = ecs::nullEntity;
    const auto* parent = registry.tryGet<scene::Parent>(e);
    std::size_t steps = 0;
    while (parent && registry.valid(parent->value) && steps++ <= kMaxHierarchyDepth) {
      if (registry.allOf<scene::SceneTag>(parent->value)) {
        sceneOf = parent->value;
        break;
      }
      parent = registry.tryGet<scene::Parent>(parent->value);
    }
    if (sceneOf != ecs::nullEntity) registry.emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{sceneOf});
  }
}

// A scene without a page format takes its page dimensions from the last
// page of the document (none when that page's size is not fixed).
void fillPageDimensions(ecs::Registry& registry, Entity root) {
  if (root == ecs::nullEntity || registry.get<designblocks::DesignBlockType>(root).key != designblocks::kSceneTypeKey ||
      !registry.allOf<designblocks::SceneProps>(root)) {
    return;
  }
  registry.patch<designblocks::SceneProps>(root, [&](designblocks::SceneProps& props) {
    if (!props.pageFormatId.empty()) return;
    const auto* typeStorage = registry.findStorage<designblocks::DesignBlockType>();
    for (std::size_t pos = typeStorage ? typeStorage->size() : 0; pos > 0; --pos) {
      const Entity e = typeStorage->at(pos - 1);
      if (registry.get<designblocks::DesignBlockType>(e).key != designblocks::kPageTypeKey ||
          registry.allOf<designblocks::GeneratedDesignBlockTag>(e)) {
        continue;
      }
      const auto* size = registry.tryGet<layout::Size>(e);
      if (size && size->width.unit == layout::LayoutUnit::DesignUnit &&
          size->height.unit == layout::LayoutUnit::DesignUnit) {
        props.pageDimensions = types::Size2{size->width.value, size->height.value};
      } else {
        props.pageDimensions = types::Size2{0.0f, 0.0f};
      }
      break;
    }
  });
}

constexpr const char* kStackTypeKey = "//velmar.qor/stack";

// A scene in a stack layout whose children hold no stack gains one, a
// vertical stack 10 units apart, that takes the scene's pages.
void addMissingStack(core::ServiceRegistry& services, Entity root) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  if (root == ecs::nullEntity || !registry.allOf<designblocks::SceneProps>(root) ||
      registry.get<designblocks::SceneProps>(root).layout == types::SceneLayout::Free ||
      !types.tryGet(kStackTypeKey)) {
    return;
  }
  std::vector<Entity> children;
  designblocks::DesignBlockUtils::collectChildren(root, sceneEntities, false, false, children);
  if (std::any_of(children.begin(), children.end(), [&](Entity c) { return registry.allOf<designblocks::Stack>(c); })) {
    return;
  }
  const Entity stack = types.get(kStackTypeKey).createEntity(kStackTypeKey, services, core::EditorRole::Creator);
  addTag<designblocks::DisableSelectionTag>(registry, stack);
  registry.emplaceOrReplace<layout::Size>(stack, layout::Size(layout::LayoutValue::autoValue(),
                                                              layout::LayoutValue::autoValue()));
  designblocks::Stack props = registry.allOf<designblocks::Stack>(stack) ? registry.get<designblocks::Stack>(stack)
                                                                         : designblocks::Stack{};
  props.axis = types::StackAxis::Vertical;
  props.spacing = 10.0f;
  registry.emplaceOrReplace<designblocks::Stack>(stack, props);
  std::vector<Entity> pages;
  for (const Entity c : children) {
    if (registry.allOf<designblocks::PageTag>(c)) pages.push_back(c);
  }
  std::erase_if(registry.get<scene::Children>(root).value,
                [&](Entity c) { return std::find(pages.begin(), pages.end(), c) != pages.end(); });
  registry.get<scene::Children>(root).value.push_back(stack);
  registry.emplaceOrReplace<scene::Parent>(stack, scene::Parent{root});
  registry.emplaceOrReplace<scene::SceneRef>(stack, scene::SceneRef{root});
  applyChildren(registry, stack, pages);
  registry.patch<scene::Children>(root, [](auto&) {});
}

// The blocks of a loaded scene take their places: the types' fix-ups, the
// hierarchy, the root, the selection, the scene references, the page
// dimensions and the stack of a stack layout.
void placeSceneBlocks(core::ServiceRegistry& services, const SceneStructure& structure, const LoadedBlocks& blocks) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  runPostDeserialize(services, blocks.order);
  applyHierarchy(registry, structure.hierarchy, blocks.byId);
  const Entity root = markRoot(registry, structure.hierarchy, blocks);
  markSelection(registry, structure.selectedIds, blocks);
  setSceneReferences(registry, blocks.order);
  fillPageDimensions(registry, root);
  addMissingStack(services, root);
}

// The document's typefaces replace those of the previous one.
void replaceDocumentTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces) {
  auto* assets = services.getService<assets::AssetRegistry>();
  if (assets::LocalAssetSource* source = assets != nullptr ? documentTypefaceSource(*assets) : nullptr) {
    source->removeAllAssets();
    for (const assets::AssetDefinition& asset : typefaces) (void)source->addAsset(asset);
  }
  designblocks::syncDocumentTypefaces(services);
}

// The template strings and the settings of the document replace the
// engine's.
void applyTemplateStringsAndSettings(core::ServiceRegistry& services, const SceneDocumentState& state) {
  auto* templateStrings = services.getService<templates::TemplateStringsService>();
  if (state.templateStrings && templateStrings != nullptr) {
    for (const auto& [name, value] : *state.templateStrings) templateStrings->setVariable(name, value);
  }
  auto* main = services.getService<entities::MainEntitiesService>();
  if (state.settings && main) {
    auto& record = getSingletonComponent<settings::QORSettings>(main->registry);
    record = *state.settings;
    const auto* storage = main->registry.findStorage<settings::QORSettings>();
    main->registry.patch<settings::QORSettings>(storage->at(storage->size() - 1), [](auto&) {});
  }
}

// After a load the editor is in transform mode with selection and hover
// allowed and the arrow cursor.
void resetEditorState(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (!main) return;
  auto& editorState = getSingletonComponent<EditorState>(main->registry);
  editorState.editMode = kTransformEditModeId;
  editorState.customEditModeName.clear();
  editorState.selectionAllowed = true;
  editorState.hoverHighlightAllowed = true;
  editorState.cursorType = CursorType::Arrow;
  editorState.cursorRotation = 0.0f;
  editorState.textCursorScreenPosition = {0.0f, 0.0f};
  const auto* storage = main->registry.findStorage<EditorState>();
  main->registry.patch<EditorState>(storage->at(storage->size() - 1), [](auto&) {});
}

}  // namespace

Result<void> SceneSerializer::loadSceneFromString(core::ServiceRegistry& services, std::string_view input,
                                                  const std::optional<types::URI>& source,
                                                  bool applyDocumentState) {
  std::string text = serialize::decodeQOR1String(input);
  return loadSceneText(services, text, source, applyDocumentState);
}

Result<void> SceneSerializer::loadSceneText(core::ServiceRegistry& services, std::string& text,
                                            const std::optional<types::URI>& source, bool applyDocumentState) {
  // The one parse: the checks and both readings of the records walk it.
  Json document;
  Result<SceneHeader> header = readSceneHeader(text, document, source);
  if (!header) return header.error();
  Result<SceneStructure> structure = checkSceneStructure(document, *header);
  if (!structure) return structure.error();

  // Everything is read once while the current scene waits aside; the
  // elements move in once the current scene is gone.
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  SceneDocumentState state;
  AsideReading reading(registry);
  Result<void> trial = readSceneAside(services, document, *header, *structure, applyDocumentState, state);
  reading.end();
  if (!trial) return trial;

  // From here on the engine changes.
  mergeSpotColors(services, state, applyDocumentState);
  Result<LoadedBlocks> blocks = replaceScene(services, document, *header, *structure, reading);
  if (!blocks) return blocks.error();
  placeSceneBlocks(services, *structure, *blocks);
  if (state.typefaces) replaceDocumentTypefaces(services, *state.typefaces);
  if (header->partOfArchive && source) rewriteUrisFromSource(services, blocks->order, source->text);
  applyTemplateStringsAndSettings(services, state);
  queueLegacyFlips(services, registry);
  runLegacyMigrations(services);
  resetEditorState(services);
  return {};
}

// ===========================================================================
// Single elements

Result<void> SceneSerializer::saveElement(core::ServiceRegistry& services, Entity block, std::ostream& output) {
  return guardedLoad(
      [](const std::string& message) { return detailError(fmt::format("Could not write the element: {}", message)); },
      [&] {
        serialize::JSONOutputArchive archive(output, &services);
        cereal::JSONOutputArchive& out = archive;
        writeNode(out, "element", [&] {
          writeUint(out, "entity", ecs::toIntegral(block));
          serialize::saveDesignBlock(archive, block);
        });
      });
}

Result<void> SceneSerializer::loadElement(core::ServiceRegistry& services, Entity block, std::istream& input) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  if (!registry.valid(block)) return invalidScene("the element's block does not exist");
  const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  Json document;
  if (!parseStrict(text, document) || !document.IsObject()) return Error(ErrorId::EDITOR_SCENE_INPUT_INVALID);
  // Read on the side first, so a bad element leaves the block as it was.
  Result<void> trial = guardedLoad(invalidScene, [&] {
    serialize::JSONInputArchive archive(document, &services);
    entities::ComponentEventsMute mute(sceneEntities);
    const Entity scratch = registry.create();
    try {
      readNode(archive, "element", [&] {
        (void)readUint(archive, "entity");
        serialize::loadDesignBlock(archive, scratch);
      });
    } catch (...) {
      registry.destroy(scratch);
      throw;
    }
    registry.destroy(scratch);
  });
  if (!trial) return trial;
  // Every component goes; the entity stays.
  for (std::size_t pos = registry.storageCount(); pos > 0; --pos) {
    ecs::StorageBase& storage = registry.storageAt(pos - 1);
    if (storage.contains(block)) storage.remove(block);
  }
  Result<void> read = guardedLoad(invalidScene, [&] {
    serialize::JSONInputArchive archive(document, &services);
    readNode(archive, "element", [&] {
      (void)readUint(archive, "entity");
      serialize::loadDesignBlock(archive, block);
    });
  });
  if (!read) return read;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  if (auto* object = types.tryGet(registry.get<designblocks::DesignBlockType>(block).key)) {
    object->postDeserialize(services, block);
  }
  queueLegacyFlips(services, registry);
  runLegacyMigrations(services);
  return {};
}

// ===========================================================================
// Block sets

namespace {

// The design unit the first of `blocks` that remembers one names (see
// markNewBlocks), else pixels.
types::DesignUnit rememberedDesignUnit(ecs::Registry& registry, const std::vector<Entity>& blocks) {
  for (const Entity block : blocks) {
    const auto* metadata = registry.valid(block) ? registry.tryGet<designblocks::DesignBlockMetadata>(block) : nullptr;
    if (!metadata) continue;
    const auto it = metadata->value.find("original_design_unit");
    if (it == metadata->value.end()) continue;
    if (it->second == "inch") return types::DesignUnit::Inch;
    if (it->second == "millimeter") return types::DesignUnit::Millimeter;
    if (it->second == "pixel") return types::DesignUnit::Pixel;
  }
  return types::DesignUnit::Pixel;
}

}  // namespace

Result<void> SceneSerializer::saveElements(core::ServiceRegistry& services, std::ostream& output,
                                           const std::vector<Entity>& blocks) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  const std::unordered_set<Entity> given(blocks.begin(), blocks.end());
  std::vector<Entity> elements;
  std::unordered_set<Entity> listedRenderBlocks;
  struct Record {
    Entity root = ecs::nullEntity;
    std::vector<std::pair<Entity, std::vector<Entity>>> children;
  };
  std::vector<Record> records;
  std::vector<Entity> parents;
  Record current;
  auto childList = [](Record& record, Entity parent) -> std::vector<Entity>& {
    for (auto& [p, list] : record.children) {
      if (p == parent) return list;
    }
    return record.children.emplace_back(parent, std::vector<Entity>{}).second;
  };

  for (const Entity block : blocks) {
    if (!registry.valid(block)) continue;
    designblocks::DesignBlockUtils::visitHierarchy(sceneEntities, block, [&](Entity p, Entity b) {
      if (registry.allOf<designblocks::GeneratedDesignBlockTag>(b) ||
          (p != ecs::nullEntity && registry.valid(p) && registry.allOf<designblocks::GeneratedDesignBlockTag>(p)) ||
          isPageTitle(registry, b)) {
        return;
      }
      for (const Entity r : designblocks::DesignBlockUtils::collectRenderBlocks(b, sceneEntities)) {
        if (listedRenderBlocks.insert(r).second) elements.push_back(r);
      }
      elements.push_back(b);
      if (p != ecs::nullEntity && !given.contains(b)) {
        childList(current, p).push_back(b);
      } else {
        if (current.root != ecs::nullEntity) {
          records.push_back(std::move(current));
          current = Record{};
        }
        parents.push_back(p);
        current.root = b;
      }
    });
  }
  if (current.root != ecs::nullEntity) records.push_back(std::move(current));

  // Design unit and DPI of the source.
  types::DesignUnit unit = rememberedDesignUnit(registry, blocks);
  float dpi = 0.0f;
  const Entity rootScene = designblocks::DesignBlockUtils::findRootScene(sceneEntities);
  if (rootScene != ecs::nullEntity) {
    if (const auto* props = registry.tryGet<designblocks::SceneProps>(rootScene)) {
      unit = props->designUnit;
      dpi = props->dpi;
    }
  }

  return guardedLoad(
      [](const std::string& message) { return detailError(fmt::format("Could not write the blocks: {}", message)); },
      [&] {
        serialize::JSONOutputArchive archive(output, &services);
        cereal::JSONOutputArchive& out = archive;
        writeString(out, "format", kBlockSetFormat);
        writeString(out, "version", serialize::versionToString(serialize::kBlockSetDocumentVersion));
        writeUint(out, "designUnit", static_cast<std::uint32_t>(unit));
        writeDoubleOrZero(out, "dpi", dpi);
        writeNode(out, "designElements", [&] {
          writeArray(out, "designElements", [&] {
            for (const Entity e : elements) {
              writeElement(out, [&] {
                writeUint(out, "entity", ecs::toIntegral(e));
                serialize::saveDesignBlock(archive, e);
              });
            }
          });
          writeArray(out, "hierarchies", [&] {
            for (const Record& record : records) {
              writeElement(out, [&] { writeHierarchy(out, record.root, record.children); });
            }
          });
          writeIdArray(out, "parents", parents);
        });
        writeDocumentTypefaces(out, typefacesOfTexts(services, elements));
      });
}

namespace {

// --- block sets: the steps of a load -------------------------------------------------

// The structure of a block set: its elements, one hierarchy per top block
// with the id of that block's parent, and the design unit it was written in
// (none before 1.1.0).
struct BlockSetStructure {
  std::vector<ElementEntry> entries;
  std::vector<HierarchyRecord> hierarchies;
  std::vector<std::uint32_t> parentIds;
  std::unordered_map<std::uint32_t, std::uint32_t> parents;
  std::optional<types::DesignUnit> unit;
  // The DPI of the scene the blocks were saved from; none when the document
  // gives none above 0.
  std::optional<double> dpi;
};

Result<BlockSetStructure> checkBlockSetStructure(const Json& document, const DocumentVersion& v) {
  BlockSetStructure s;
  Result<void> checked = guardedLoad(invalidBlocks, [&] {
    const JsonValue& set = required(document, "designElements");
    if (!set.IsObject()) failWrongType("designElements");
    s.entries = scanElements(required(set, "designElements"), false, false);
    std::unordered_set<std::uint32_t> known;
    for (const auto& entry : s.entries) known.insert(entry.id);
    ForestCheck forest(known);
    const JsonValue& records = required(set, "hierarchies");
    if (!records.IsArray()) failWrongType("hierarchies");
    for (const JsonValue& record : records.GetArray()) {
      s.hierarchies.push_back(readHierarchy(record, forest));
      serialize::requireKnownHierarchyParents(s.hierarchies.back().children, known);
      if (!known.contains(s.hierarchies.back().root)) {
        throw cereal::Exception(fmt::format("the hierarchy's root {} is not a block of the document",
                                            s.hierarchies.back().root));
      }
    }
    forest.requireAcyclic();
    s.parents = forest.parents();
    const JsonValue& parentList = required(set, "parents");
    if (!parentList.IsArray()) failWrongType("parents");
    for (const JsonValue& id : parentList.GetArray()) s.parentIds.push_back(idOf(id, "parents"));
    if (s.parentIds.size() < s.hierarchies.size()) throw cereal::Exception("\"parents\" is shorter than \"hierarchies\"");
    if (serialize::isAtLeast(v, DocumentVersion{1, 1, 0, {}})) {
      const JsonValue& u = required(document, "designUnit");
      if (!u.IsUint()) failWrongType("designUnit");
      if (u.GetUint() > 2) failOutOfRange("designUnit");
      s.unit = static_cast<types::DesignUnit>(u.GetUint());
    }
    if (serialize::isAtLeast(v, DocumentVersion{1, 3, 0, {}})) {
      const JsonValue& d = required(document, "dpi");
      if (!d.IsNumber()) failWrongType("dpi");
      if (!std::isfinite(d.GetDouble())) failOutOfRange("dpi");
      if (d.GetDouble() > 0.0) s.dpi = d.GetDouble();
    }
    if (serialize::isAtLeast(v, DocumentVersion{1, 2, 0, {}}) && !required(document, "documentTypefaces").IsArray()) {
      failWrongType("documentTypefaces");
    }
  });
  if (!checked) return checked.error();
  return s;
}

// Reads the elements of a block set, each into a new entity, and the
// document's typefaces; a failure destroys them all. Of an id written twice
// the last element counts: the earlier copy, which nothing refers to, is
// destroyed.
Result<LoadedBlocks> readBlockSetElements(core::ServiceRegistry& services, Json& document, const DocumentVersion& v,
                                          const BlockSetStructure& s, std::vector<assets::AssetDefinition>& typefaces) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  std::vector<std::pair<std::uint32_t, Entity>> created;
  LoadedBlocks blocks;
  Result<void> read = guardedLoad(invalidBlocks, [&] {
    serialize::JSONInputArchive archive(document, &services);
    readNode(archive, "designElements", [&] {
      readElements(archive, s.entries, false, [&](std::uint32_t id) {
        const Entity e = registry.create();
        created.emplace_back(id, e);
        return e;
      });
    });
    if (serialize::isAtLeast(v, DocumentVersion{1, 2, 0, {}})) {
      typefaces = serialize::loadAssetDefinitions(archive, "documentTypefaces");
    }
    for (const auto& [id, e] : created) blocks.byId[id] = e;
    checkReferenceKinds(registry, blocks.byId, s.parents);
  });
  if (!read) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) sceneEntities.destroyEntity(it->second);
    return read.error();
  }
  for (const auto& [id, e] : created) {
    if (blocks.byId.at(id) == e) {
      blocks.order.push_back(e);
    } else {
      sceneEntities.destroyEntity(e);
    }
  }
  return blocks;
}

// Fresh UUIDs; with no scene to join, the blocks remember the design unit
// of the document.
void markNewBlocks(ecs::Registry& registry, Entity rootScene, const std::vector<Entity>& order,
                   std::optional<types::DesignUnit> unit) {
  for (const Entity e : order) {
    registry.emplaceOrReplace<designblocks::UUID>(e, designblocks::UUID{utils::generateUUID()});
    if (unit && rootScene == ecs::nullEntity) {
      designblocks::DesignBlockMetadata metadata = registry.allOf<designblocks::DesignBlockMetadata>(e)
                                                       ? registry.get<designblocks::DesignBlockMetadata>(e)
                                                       : designblocks::DesignBlockMetadata{};
      metadata.value["original_design_unit"] =
          *unit == types::DesignUnit::Inch ? "inch" : *unit == types::DesignUnit::Millimeter ? "millimeter" : "pixel";
      registry.emplaceOrReplace<designblocks::DesignBlockMetadata>(e, std::move(metadata));
    }
  }
}

// The factor that turns lengths in `from` into lengths in `to` at `dpi`.
float designUnitFactor(types::DesignUnit from, types::DesignUnit to, float dpi) {
  using types::DesignUnit;
  float factor = from == DesignUnit::Inch ? dpi : from == DesignUnit::Millimeter ? dpi / 25.4f : 1.0f;
  if (to != DesignUnit::Pixel) factor /= dpi;
  if (to == DesignUnit::Millimeter) factor *= 25.4f;
  return factor;
}

// Blocks saved in another design unit than the scene's are scaled into it,
// each top-level block with everything below it; blocks saved in pixels at
// another DPI keep their lengths, and their texts keep their size in pixels.
void convertBlockSetUnits(core::ServiceRegistry& services, const BlockSetStructure& structure,
                          const std::vector<serialize::DeserializedElement>& roots, const std::vector<Entity>& loaded) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const Entity scene = designblocks::DesignBlockUtils::findRootScene(entities);
  const auto* props = scene != ecs::nullEntity ? entities.registry.tryGet<designblocks::SceneProps>(scene) : nullptr;
  if (props == nullptr) return;
  if (structure.unit && *structure.unit != props->designUnit) {
    const float factor = designUnitFactor(*structure.unit, props->designUnit, props->dpi);
    std::vector<Entity> subtree;
    for (const auto& root : roots) {
      subtree.assign(1, Entity{root.id});
      designblocks::DesignBlockUtils::collectChildren(Entity{root.id}, entities, true, false, subtree);
      for (const Entity block : subtree) {
        designblocks::DesignBlockActions::applyUniformScaleToBlock(services, block, factor);
      }
    }
    return;
  }
  if (props->designUnit != types::DesignUnit::Pixel || !structure.dpi || !(props->dpi > 0.0f) ||
      static_cast<double>(props->dpi) == *structure.dpi) {
    return;
  }
  const auto ratio = static_cast<float>(*structure.dpi / static_cast<double>(props->dpi));
  for (const Entity block : loaded) {
    if (entities.registry.valid(block)) designblocks::scaleTextFontSize(entities, block, ratio);
  }
}

// The document's typefaces join the source; a font it already holds under
// another URI is used under that URI by the texts of `order`.
void mergeBlockSetTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces,
                            const std::vector<Entity>& order) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::unordered_map<std::string, std::string> replaced;
  auto* assets = services.getService<assets::AssetRegistry>();
  if (assets::LocalAssetSource* into = assets != nullptr ? documentTypefaceSource(*assets) : nullptr) {
    for (const assets::AssetDefinition& asset : typefaces) {
      if (asset.payload.typeface) into->mergeTypeface(*asset.payload.typeface, replaced);
    }
  }
  for (const Entity e : order) {
    const auto* props = registry.valid(e) ? registry.tryGet<designblocks::Text>(e) : nullptr;
    if (props == nullptr) continue;
    if (auto found = replaced.find(props->fontFileUri); found != replaced.end()) {
      registry.patch<designblocks::Text>(e, [&](designblocks::Text& t) { t.fontFileUri = found->second; });
    }
  }
  designblocks::syncDocumentTypefaces(services);
}

}  // namespace

Result<std::vector<serialize::DeserializedElement>> SceneSerializer::loadElements(
    core::ServiceRegistry& services, const std::string& input, const std::optional<types::URI>& source) {
  using Elements = std::vector<serialize::DeserializedElement>;
  // 1.-3. envelope, syntax and format: anything else is no block set.
  const std::string text = serialize::decodeQOR1String(input);
  Json document;
  if (!parseStrict(text, document) || !document.IsObject()) return Elements{};
  const JsonValue* format = member(document, "format");
  if (!format || !format->IsString() ||
      std::string_view(format->GetString(), format->GetStringLength()) != kBlockSetFormat) {
    return Elements{};
  }
  // 4. version and structure
  const JsonValue* versionText = member(document, "version");
  if (!versionText) return invalidBlocks("JSON Parsing failed - provided NVP (version) not found");
  Result<DocumentVersion> v = readDocumentVersion(*versionText, invalidBlocks);
  if (!v) return v.error();
  Result<BlockSetStructure> structure = checkBlockSetStructure(document, *v);
  if (!structure) return structure.error();

  // 5. the elements, each into a new entity
  std::vector<assets::AssetDefinition> typefaces;
  Result<LoadedBlocks> blocks = readBlockSetElements(services, document, *v, *structure, typefaces);
  if (!blocks) return blocks.error();
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;

  // 7.-9. fresh UUIDs, references through the map, post-read fix-ups
  markNewBlocks(registry, designblocks::DesignBlockUtils::findRootScene(sceneEntities), blocks->order,
                structure->unit);
  remapAllReferences(registry, *blocks);
  runPostDeserialize(services, blocks->order);

  // 10.-11. hierarchy and result
  Elements result;
  for (std::size_t i = 0; i < structure->hierarchies.size(); ++i) {
    const HierarchyRecord& hierarchy = structure->hierarchies[i];
    applyHierarchy(registry, hierarchy, blocks->byId);
    result.push_back({ecs::toIntegral(blocks->byId.at(hierarchy.root)), hierarchy.root, structure->parentIds[i]});
  }

  // 12. unit conversion into the scene's design unit and DPI
  convertBlockSetUnits(services, *structure, result, blocks->order);

  // 13.-14. the document's typefaces; resources relative to the document
  if (!typefaces.empty()) mergeBlockSetTypefaces(services, typefaces, blocks->order);
  if (source) {
    std::vector<Entity> subtrees;
    for (const auto& element : result) {
      subtrees.push_back(Entity{element.id});
      designblocks::DesignBlockUtils::collectChildren(Entity{element.id}, sceneEntities, true, false, subtrees);
    }
    rewriteUrisFromSource(services, subtrees, source->text);
  }

  // 15. legacy flips and migrations
  queueLegacyFlips(services, registry);
  runLegacyMigrations(services);
  return result;
}

// runLegacyMigrations: legacy_migrations.cpp

}  // namespace qor::editor
