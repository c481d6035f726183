/*
 * Decides whether a kind of change may be made to a block, and reads and writes the two records
 * behind that answer: the engine-wide states in the settings and the flags in a block's
 * DesignBlockScopes. A scope key is expanded through a static table into plain keys, and each key
 * visited goes to a helper that tries the key table before reflection by key path. The visiting
 * lambdas cannot break out of forEachKey, so they note a result in a captured variable and return
 * early for the keys that follow.
 */
#include "engine/designblocks/base/scope_permissions.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/designblocks/base/scope_key_table.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

namespace {

using reflection::MetaAny;
using reflection::ReflectionUtils;

// The compound keys and the plain keys they stand for. Built once, read
// only afterwards.
struct CompoundTable {
  const std::string designStyle{"design/style"};
  const std::string designArrange{"design/arrange"};
  const std::string arrangeMove{"design/arrange/move"};
  const std::string arrangeResize{"design/arrange/resize"};
  const std::string arrangeRotate{"design/arrange/rotate"};
  const std::string arrangeFlip{"design/arrange/flip"};
  const std::string contentReplace{"content/replace"};

  const std::string imageType{"//velmar.qor/image"};
  const std::string textType{"//velmar.qor/text"};
  const std::string captionType{"//velmar.qor/caption"};

  // An image's list leaves out "fill/change", which styleOfOthers holds, so a denied or disabled
  // fill does not count against "design/style" on an image. The order matters, because a visit can
  // end at the first key that settles the result.
  const std::vector<std::string> styleOfImage{
      "text/character",         "stroke/change",     "layer/opacity",     "layer/blendMode",
      "layer/visibility",       "layer/clipping",    "appearance/adjustments", "appearance/filter",
      "appearance/effect",      "appearance/blur",   "appearance/shadow"};
  const std::vector<std::string> styleOfOthers{
      "text/character",   "fill/change",    "stroke/change",          "layer/opacity",
      "layer/blendMode",  "layer/visibility", "layer/clipping",       "appearance/adjustments",
      "appearance/filter", "appearance/effect", "appearance/blur",     "appearance/shadow"};
  const std::vector<std::string> arrange{"layer/move", "layer/resize", "layer/rotate", "layer/flip"};
  const std::vector<std::string> move{"layer/move"};
  const std::vector<std::string> resize{"layer/resize"};
  const std::vector<std::string> rotate{"layer/rotate"};
  const std::vector<std::string> flip{"layer/flip"};
  const std::vector<std::string> replaceText{"text/edit"};
  const std::vector<std::string> replaceFill{"fill/change"};
  // Marks a key as plain: given this list, forEachKey visits the scope key itself. It is a member
  // because CorrespondingScopeKeys holds a reference, and a temporary empty vector would be gone
  // once getCorrespondingScopeKeys returns.
  const std::vector<std::string> none{};
};

const CompoundTable& compoundTable() {
  // The function-local static is built by the first call, so code that runs during static
  // initialisation in another source file also finds a complete table.
  static const CompoundTable table;
  return table;
}

// Built during static initialisation, as the table is meant to be.
[[maybe_unused]] const CompoundTable& kTableAtStartUp = compoundTable();

Error scopeInvalid(const std::string& scope) { return makeError(ErrorId::BLOCK_SCOPE_INVALID, {{"scope", scope}}); }

Error scopesUnsupported(ecs::Entity block) {
  return makeError(ErrorId::BLOCK_SCOPES_UNSUPPORTED,
                   {{"block", static_cast<std::int64_t>(ecs::toIntegral(block))}});
}

// Returns a reference, so a block without a type needs a string that outlives the call. That empty
// key matches no type in the table: "design/style" then selects styleOfOthers and
// "content/replace" selects "fill/change".
const std::string& typeKeyOf(const ecs::Registry& registry, ecs::Entity block) {
  static const std::string empty;
  const auto* type = std::as_const(registry).tryGet<DesignBlockType>(block);
  return type ? type->key : empty;
}

// The engine-wide state of the key; nothing when the key names no state (a
// block-only key or an unknown one). The plain keys are found in the key
// table; any other key is a key path of the record (a group's "*", say).
std::optional<types::GlobalScopeState> readGlobalState(const types::GlobalScopes& scopes, const std::string& key) {
  if (const auto* state = findGlobalScopeState(scopes, key)) return *state;
  auto value = ReflectionUtils::getValueByKeyPath(key, MetaAny::constRef(scopes));
  if (!value.hasValue()) return std::nullopt;
  const auto* state = value.value().tryCast<types::GlobalScopeState>();
  if (!state) return std::nullopt;
  return *state;
}

// Gives nothing for a key that names no flag, which callers must keep apart from a flag that is
// false: the first becomes an error, the second is an answer.
std::optional<bool> readFlag(const types::Scopes& scopes, const std::string& key) {
  if (const bool* flag = findScopeFlag(scopes, key)) return *flag;
  auto value = ReflectionUtils::getValueByKeyPath(key, MetaAny::constRef(scopes));
  if (!value.hasValue()) return std::nullopt;
  const bool* flag = value.value().tryCast<bool>();
  if (!flag) return std::nullopt;
  return *flag;
}

// Writes the key's member: a plain key's through the key table, any other
// key by key path, which also gives the error of a key that names nothing.
Result<void> writeGlobalState(types::GlobalScopes& scopes, const std::string& key, types::GlobalScopeState state) {
  if (auto* member = findGlobalScopeState(scopes, key)) {
    *member = state;
    return {};
  }
  return ReflectionUtils::setValueByKeyPath(key, MetaAny::ref(scopes), MetaAny(state));
}

// Drops the reflection error and returns false instead; setScopeEnabled then builds its own, which
// names the scope key it was given and not the plain key that failed.
bool writeFlag(types::Scopes& scopes, const std::string& key, bool enabled) {
  if (bool* flag = findScopeFlag(scopes, key)) {
    *flag = enabled;
    return true;
  }
  return ReflectionUtils::setValueByKeyPath(key, MetaAny::ref(scopes), MetaAny(enabled)).hasValue();
}

}  // namespace

// The result refers to scopeKey itself, so the caller's string must outlive it, while blockTypeKey
// is only compared. A key that is not compound, known or not, comes back with the empty list;
// whether it names anything shows only when it is read or written.
CorrespondingScopeKeys getCorrespondingScopeKeys(const std::string& scopeKey, const std::string& blockTypeKey) {
  const CompoundTable& t = compoundTable();
  if (scopeKey == t.designStyle) {
    return {scopeKey, blockTypeKey == t.imageType ? t.styleOfImage : t.styleOfOthers};
  }
  if (scopeKey == t.designArrange) return {scopeKey, t.arrange};
  if (scopeKey == t.arrangeMove) return {scopeKey, t.move};
  if (scopeKey == t.arrangeResize) return {scopeKey, t.resize};
  if (scopeKey == t.arrangeRotate) return {scopeKey, t.rotate};
  if (scopeKey == t.arrangeFlip) return {scopeKey, t.flip};
  if (scopeKey == t.contentReplace) {
    const bool text = blockTypeKey == t.textType || blockTypeKey == t.captionType;
    return {scopeKey, text ? t.replaceText : t.replaceFill};
  }
  return {scopeKey, t.none};
}

Result<types::GlobalScopeState> getGlobalScope(const settings::QORSettings& settings,
                                               const CorrespondingScopeKeys& keys) {
  std::optional<types::GlobalScopeState> candidate;
  std::optional<Error> failure;
  // The first key sets the candidate and the others must equal it. With "design/arrange" and the
  // states Allow, Allow, Deny, Allow, the third key, "layer/rotate", sets the mixed error and
  // "layer/flip" is not read.
  keys.forEachKey([&](const std::string& key) {
    if (failure) return;
    const auto state = readGlobalState(settings.globalScopes, key);
    if (!state) {
      failure = scopeInvalid(key);
    } else if (!candidate) {
      candidate = *state;
    } else if (*candidate != *state) {
      failure = makeError(ErrorId::BLOCK_SCOPE_MIXED_VALUES, {{"scope", keys.scopeKey}});
    }
  });
  if (failure) return *failure;
  // Holds a value whenever there is no failure, because forEachKey visits at least one key: for an
  // empty list, the scope key.
  return *candidate;
}

Result<void> setGlobalScope(entities::MainEntitiesService& main, const CorrespondingScopeKeys& keys,
                            types::GlobalScopeState state) {
  ecs::Registry& registry = main.registry;
  settings::QORSettings& record = settings::getSettings(registry);
  std::optional<Error> failure;
  keys.forEachKey([&](const std::string& key) {
    if (failure) return;
    auto written = writeGlobalState(record.globalScopes, key, state);
    if (!written.hasValue()) failure = std::move(written).error();
  });
  // Comes before the failure is returned because keys written ahead of the failing one keep their
  // new state. Nothing is rolled back, so listeners must hear of the partial change.
  settings::notifySettingsChanged(registry);
  if (failure) return *failure;
  return {};
}

Result<void> setScopeEnabled(entities::SceneEntitiesService& entities, const CorrespondingScopeKeys& keys,
                             ecs::Entity block, bool enabled) {
  ecs::Registry& registry = entities.registry;
  auto* component = registry.tryGet<DesignBlockScopes>(block);
  if (!component) return scopesUnsupported(block);
  types::Scopes& flags = *component;
  bool failed = false;
  keys.forEachKey([&](const std::string& key) {
    if (failed) return;
    failed = !writeFlag(flags, key, enabled);
  });
  // The flags were changed through a plain reference, which raises no signal, so this patch
  // without a function announces them. Flags set before a failing key stay set.
  registry.patch<DesignBlockScopes>(block);
  if (failed) return scopeInvalid(keys.scopeKey);
  return {};
}

Result<bool> isScopeEnabled(const entities::SceneEntitiesService& entities, const CorrespondingScopeKeys& keys,
                            ecs::Entity block) {
  const auto* component = std::as_const(entities.registry).tryGet<DesignBlockScopes>(block);
  if (!component) return scopesUnsupported(block);
  const types::Scopes& flags = *component;
  std::optional<bool> candidate;
  std::optional<Error> failure;
  bool mixed = false;
  // Unlike in getGlobalScope, disagreement is an answer here: the flags true, true, false give
  // false. Once it is seen no further key is read, so an unknown key after it goes unreported.
  keys.forEachKey([&](const std::string& key) {
    if (failure || mixed) return;
    const auto flag = readFlag(flags, key);
    if (!flag) {
      failure = scopeInvalid(key);
    } else if (!candidate) {
      candidate = *flag;
    } else if (*candidate != *flag) {
      mixed = true;
    }
  });
  if (failure) return *failure;
  if (mixed) return false;
  return *candidate;
}

Result<bool> isScopeEnabled(const entities::SceneEntitiesService& entities, const std::string& scopeKey,
                            ecs::Entity block) {
  if (!entities.registry.allOf<DesignBlockScopes>(block)) return scopesUnsupported(block);
  return isScopeEnabled(entities, getCorrespondingScopeKeys(scopeKey, typeKeyOf(entities.registry, block)), block);
}

Result<bool> isAllowedByScopeWithResult(const entities::SceneEntitiesService& entities,
                                        const settings::QORSettings& settings, const std::string& scopeKey,
                                        ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  // Comes before the component check, so a render block passes even without DesignBlockScopes, and
  // with a key that names nothing.
  if (registry.allOf<RenderBlockTag>(block)) return true;
  if (!registry.allOf<DesignBlockScopes>(block)) return scopesUnsupported(block);
  const CorrespondingScopeKeys keys = getCorrespondingScopeKeys(scopeKey, typeKeyOf(registry, block));
  const CompoundTable& t = compoundTable();
  std::optional<Result<bool>> decided;
  // No visited key may refuse. Take "design/arrange" with Allow for "layer/move" and Defer for
  // "layer/resize": a false resize flag decides false, and "layer/rotate" and "layer/flip" are not
  // looked at. An unknown key is an error only when no earlier key has decided.
  keys.forEachKey([&](const std::string& key) {
    if (decided) return;
    const auto state = readGlobalState(settings.globalScopes, key);
    if (!state) {
      decided = Result<bool>(scopeInvalid(key));
      return;
    }
    switch (*state) {
      case types::GlobalScopeState::Deny:
        decided = Result<bool>(false);
        return;
      case types::GlobalScopeState::Defer: {
        // A visited key is plain: it stands for itself.
        Result<bool> own = isScopeEnabled(entities, CorrespondingScopeKeys{key, t.none}, block);
        // A true flag leaves the result undecided, so that the next key still counts.
        if (!own.hasValue() || !own.value()) decided = std::move(own);
        return;
      }
      default:
        return;
    }
  });
  if (decided) return std::move(*decided);
  return true;
}

bool isAllowedByScope(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                      const std::string& scopeKey, ecs::Entity block) {
  Result<bool> allowed = isAllowedByScopeWithResult(entities, settings, scopeKey, block);
  return allowed.hasValue() && allowed.value();
}

void save(cereal::JSONOutputArchive& archive, const DesignBlockScopes& value) {
  types::serializeScopes(archive, value);
}

void load(cereal::JSONInputArchive& archive, DesignBlockScopes& value) { types::deserializeScopes(archive, value); }

}  // namespace qor::designblocks
