/*
 * Registers the named editor actions for playback, timing, volume, splitting and animations, each
 * of which turns JSON arguments into calls on the facade. Playback actions work on one block,
 * found by resolvePlaybackPage and run by PagePlaybackCallable; the others are functions handed to
 * the selection callable, which gets the selection and the undo step from a host. Failed facade
 * results become false rather than errors. The registered callables keep a reference to the
 * facade, so it must outlive them.
 */
#include "api/playback/qor_timeline_actions.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "api/qor.h"
#include "api/base/qor_action_arguments.h"
#include "api/base/qor_helpers.h"
#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/block_split.h"
#include "engine/scene/scene_queries.h"

namespace qor {

namespace {

using actions::valueOf;
using nlohmann::json;

// A missing key, a value that is no number (the string "2", say) and arguments that are no object
// all give an empty result. The contains test must come before the indexing, because indexing a
// const json object with an absent key is undefined.
std::optional<double> number(const json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_number()) return std::nullopt;
  return arguments[key].get<double>();
}

}  // namespace

// Tries an explicit "id", then the current page of the root scene, then the first page, and gives
// nothing if there are no pages.
std::optional<Block> resolvePlaybackPage(QOR& api, const json& arguments) {
  // The id is taken as given, so it may name a block that is no page, such as an audio block;
  // whether the block fits is left to the facade method called with it.
  if (auto id = number(arguments, "id")) return static_cast<Block>(static_cast<std::uint32_t>(*id));
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  if (!scene::isNullId(root) && entities.registry.valid(root)) {
    // The current page is used only while it is live in the registry; otherwise the search falls
    // through to the page list.
    if (auto page = valueOf(api.getCurrentPage(toBlock(root))); page && entities.registry.valid(toEntity(*page))) {
      return page;
    }
  }
  const std::vector<Block> pages = api.getPages();
  if (!pages.empty()) return pages.front();
  return std::nullopt;
}

namespace {

using PlaybackFunction = std::function<bool(QOR&, Block, const json&)>;

// Runs its function on the playback block; always enabled.
class PagePlaybackCallable final : public core::IActionCallable {
 public:
  // The function is moved in and kept for as long as the action is registered; the schema only
  // describes the arguments and is not used to check them.
  PagePlaybackCallable(QOR& api, PlaybackFunction function, bool undoStep, std::optional<std::string> schema)
      : api_(api), function_(std::move(function)), undoStep_(undoStep), schema_(std::move(schema)) {}
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = editor::parseActionArguments(arguments);
    const std::optional<Block> block = resolvePlaybackPage(api_, parsed);
    // Without a block the function is not called and the action answers "false".
    const bool done = block && function_(api_, *block, parsed);
    // Comes after the function and only on success, so a refused change leaves no empty undo step.
    if (done && undoStep_) (void)api_.addUndoStep();
    // The callback may be empty. Failure travels as the text "false", with no value in the second
    // argument.
    if (callback) callback(done ? "true" : "false", std::nullopt);
  }

 private:
  QOR& api_;
  PlaybackFunction function_;
  bool undoStep_;
  std::optional<std::string> schema_;
};

// "value", else the current value plus "delta"; the arguments must be an
// object.
template <typename T, typename Read>
std::optional<T> newValue(const json& arguments, Read read) {
  if (!arguments.is_object()) return std::nullopt;
  // An absolute value wins when both keys are given: "value" 5 with "delta" 2 gives 5, and the
  // current value is not read.
  if (auto value = number(arguments, "value")) return static_cast<T>(*value);
  const auto delta = number(arguments, "delta");
  if (!delta) return std::nullopt;
  // Read only for a delta. A volume of 0.5 with a delta of 0.25 gives 0.75; if the read fails
  // there is nothing to add to and no value results.
  const auto current = valueOf(read());
  if (!current) return std::nullopt;
  return static_cast<T>(*current + static_cast<T>(*delta));
}

// An action that writes one timed property of each selected block: "value"
// sets it, "delta" adds to what the block has.
template <typename T>
editor::SelectionActionFunction valueOrDeltaAction(QOR& api, QORResult<T> (QOR::*get)(Block),
                                                   QORResult<void> (QOR::*set)(Block, T)) {
  // The limits are left to the setter: a duration of 2 with a delta of -3 gives -1, which
  // setDuration refuses, so the function returns false.
  return [&api, get, set](Block block, const json& arguments) {
    const auto value = newValue<T>(arguments, [&] { return (api.*get)(block); });
    return value && (api.*set)(block, *value).hasValue();
  };
}

using AnimationGetter = QORResult<Block> (QOR::*)(Block);
using AnimationSetter = QORResult<void> (QOR::*)(Block, Block);

// Creates the new animation, puts it in the slot and only then destroys the old one, so a refused
// type or block leaves the old animation in place.
bool replaceAnimation(QOR& api, Block block, const json& arguments, AnimationGetter get, AnimationSetter set) {
  if (!arguments.is_object() || !arguments.contains("type") || !arguments["type"].is_string()) return false;
  const auto animation = valueOf(api.createAnimation(arguments["type"].get<std::string>()));
  if (!animation) return false;
  // Must be read before the setter runs, because afterwards the slot names the new animation.
  const auto previous = valueOf((api.*get)(block));
  // On refusal the new animation is destroyed again, since no slot refers to it and it would stay
  // behind in the scene.
  if (!(api.*set)(block, *animation).hasValue()) {
    (void)api.destroy(*animation);
    return false;
  }
  // The validity test covers an empty slot and an old animation that is already gone.
  if (previous && api.isValid(*previous)) (void)api.destroy(*previous);
  return true;
}

// Destroys the animation block itself and makes no setter call. A slot that yields no live
// animation gives false.
bool removeAnimation(QOR& api, Block block, AnimationGetter get) {
  const auto animation = valueOf((api.*get)(block));
  return animation && api.isValid(*animation) && api.destroy(*animation).hasValue();
}

void addPlaybackActions(QOR& api, core::ActionRegistry& registry) {
  // Playing and seeking change no document; muting and looping are one
  // undo step each.
  auto add = [&](const char* key, PlaybackFunction function, bool undoStep,
                 std::optional<std::string> schema = std::nullopt) {
    registry.registerAction(
        key, std::make_shared<PagePlaybackCallable>(api, std::move(function), undoStep, std::move(schema)));
  };
  add(
      "video.playPause",
      [](QOR& qor, Block block, const json&) {
        // If the state cannot be read, the action fails instead of taking the block for stopped
        // and starting it.
        const auto playing = valueOf(qor.isPlaying(block));
        return playing && qor.setPlaying(block, !*playing).hasValue();
      },
      false);
  add(
      "playback.seek",
      [](QOR& qor, Block block, const json& arguments) {
        // A missing or non-numeric "time" fails without moving the playback head; a negative one
        // is accepted and lands on 0 in setPlaybackTime.
        const auto time = number(arguments, "time");
        return time && qor.setPlaybackTime(block, *time).hasValue();
      },
      false, R"({"time":"number"})");
  add(
      "mute.toggle",
      [](QOR& qor, Block block, const json& arguments) {
        return actions::toggle(arguments, [&] { return qor.isMuted(block); },
                               [&](bool on) { return qor.setMuted(block, on); });
      },
      true);
  add(
      "loop.toggle",
      [](QOR& qor, Block block, const json& arguments) {
        return actions::toggle(arguments, [&] { return qor.isLooping(block); },
                               [&](bool on) { return qor.setLooping(block, on); });
      },
      true);
}

}  // namespace

void registerTimelineActions(QOR& api, core::ActionRegistry& registry) {
  addPlaybackActions(api, registry);
  // The selection is asked for through a function, so an action works on what is selected when it
  // runs, not on what was selected at registration.
  const editor::SelectionActionHost host{[&api] { return api.findAllSelected(); }, [&api] { (void)api.addUndoStep(); }};
  auto add = [&](const char* key, editor::SelectionActionFunction function) {
    std::optional<std::string> schema;
    // Takes the arguments schema from the table of built-in actions; a key with no entry or no
    // schema there is registered without one.
    for (const editor::BuiltInAction& action : editor::builtInActions()) {
      if (action.key == key && action.schema) schema = std::string(*action.schema);
    }
    registry.registerAction(key, std::make_shared<editor::SelectionOpCallable>(host, std::move(function), schema));
  };
  // The template argument must match the getter and setter passed with it: the timing properties
  // are double, the playback speed is float.
  add("duration", valueOrDeltaAction<double>(api, &QOR::getDuration, &QOR::setDuration));
  add("trim.offset", valueOrDeltaAction<double>(api, &QOR::getTrimOffset, &QOR::setTrimOffset));
  add("trim.length", valueOrDeltaAction<double>(api, &QOR::getTrimLength, &QOR::setTrimLength));
  add("playbackSpeed", valueOrDeltaAction<float>(api, &QOR::getPlaybackSpeed, &QOR::setPlaybackSpeed));
  add("volume", [&api](Block block, const json& arguments) {
    // A volume of 0.9 with a delta of 0.3 comes to 1.2 and is set as 1, so stepping past either
    // end stops there and still succeeds.
    const auto value = newValue<float>(arguments, [&] { return api.getVolume(block); });
    return value && api.setVolume(block, std::clamp(*value, 0.0f, 1.0f)).hasValue();
  });
  // Each selected block is cut at "time" seconds from its start; the new
  // halves end up selected (the last one made).
  add("selection.split", [&api](Block block, const json& arguments) {
    // Without a numeric "time" the block is not cut and counts as failed.
    const auto time = number(arguments, "time");
    return time && api.split(block, *time, operations::SplitOptions{true, false, true}).hasValue();
  });
  add("timeOffset", valueOrDeltaAction<double>(api, &QOR::getTimeOffset, &QOR::setTimeOffset));
  // The three animation actions differ only in the getter and setter of their slot, which must
  // belong together: a mixed pair would destroy the animation of another slot.
  add("animation.in", [&api](Block block, const json& arguments) {
    return replaceAnimation(api, block, arguments, &QOR::getInAnimation, &QOR::setInAnimation);
  });
  add("animation.out", [&api](Block block, const json& arguments) {
    return replaceAnimation(api, block, arguments, &QOR::getOutAnimation, &QOR::setOutAnimation);
  });
  add("animation.loop", [&api](Block block, const json& arguments) {
    return replaceAnimation(api, block, arguments, &QOR::getLoopAnimation, &QOR::setLoopAnimation);
  });
  // Removal needs no arguments, since the slot is fixed by the getter.
  add("animation.in.remove", [&api](Block block, const json&) {
    return removeAnimation(api, block, &QOR::getInAnimation);
  });
  add("animation.out.remove", [&api](Block block, const json&) {
    return removeAnimation(api, block, &QOR::getOutAnimation);
  });
  add("animation.loop.remove", [&api](Block block, const json&) {
    return removeAnimation(api, block, &QOR::getLoopAnimation);
  });
}

}  // namespace qor
