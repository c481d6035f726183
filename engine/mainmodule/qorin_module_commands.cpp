/*
 * Fills the command registry with the engine's core and text commands. A command built from a
 * record goes through addComponentBased, which hands the record's type and its answer type to
 * createComponentBasedCommand; three others wrap a plain function in a Command with explicit
 * argument and answer types. registerCoreCommands adds its own commands and then calls
 * registerTextCommands, so the command registry must already be among the services. The plain
 * function defined here, setEditorStateCommand, reports success and refusal through its callback.
 */
#include "engine/mainmodule/qorin_module_commands.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/component_based_command.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/history/create_snapshot_command.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/scene/scene_listing.h"
#include "engine/serialize/serializer.h"

namespace qor {
namespace {

using reflection::MetaType;

template <typename T>
MetaType typeOf() {
  return MetaType::fromType<T>();
}

// The callback is optional: with an empty one the outcome is dropped.
void answer(const commands::CallbackFn& callback, const Result<ecs::MetaAny>& outcome) {
  if (callback) callback(outcome);
}

// Result is the type of the answer and defaults to void, for a command that answers nothing.
// Inside this template the name hides the Result that answer() takes.
template <typename Record, typename Result = void>
void addComponentBased(commands::CommandRegistry& registry, const std::string& key) {
  registry.add(key, commands::createComponentBasedCommand(typeOf<Record>(), typeOf<Result>()));
}

}  // namespace

namespace text {

void registerTextCommands(commands::CommandRegistry& registry) {
  // The queries declare the answers the text edit system gives.
  addComponentBased<GetSelectedText, std::string>(registry, "qor/text/getSelectedText");
  // The answer type has to be spelled out for a query: left off, it would be void and the command
  // would be declared as answering nothing.
  addComponentBased<IsCursorInCompositionRange, bool>(registry, "qor/text/isCursorInCompositionRange");
  addComponentBased<GetTextCursorPosition, std::array<float, 2>>(registry, "qor/text/getTextCursorPosition");
  addComponentBased<GetCompositionRange, std::array<float, 2>>(registry, "qor/text/getCompositionRange");
  addComponentBased<SelectAllText>(registry, "qor/text/selectAllText");
  addComponentBased<CompositionStart>(registry, "qor/text/compositionStart");
  addComponentBased<CompositionUpdate>(registry, "qor/text/compositionUpdate");
  addComponentBased<CompositionEnd>(registry, "qor/text/compositionEnd");
}

}  // namespace text

namespace editor {

void setEditorStateCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                           commands::CallbackFn callback) {
  // The command execution has checked the count and the type already; a
  // direct call with anything else is refused all the same.
  const EditorState* given = arguments.size() == 1 ? arguments.front().tryCast<EditorState>() : nullptr;
  // Declared outside the if because given may point into it until the state is copied below.
  ecs::MetaAny converted;
  if (given == nullptr && arguments.size() == 1) {
    converted = arguments.front().convertTo(MetaType::fromType<EditorState>().handle());
    // If the conversion yielded no EditorState, given stays null and the refusal below follows.
    given = std::as_const(converted).tryCast<EditorState>();
  }
  // A refused call ends in this block, before the main registry is touched, so the old state
  // stays.
  if (given == nullptr) {
    // front() needs an element, so an empty argument list is reported as "nothing".
    const std::string actual = arguments.empty() ? std::string("nothing")
                                                 : std::string(arguments.front().type().name());
    answer(callback, makeError(ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
                               {{"index", std::int64_t{0}},
                                {"command", std::string("qor/editor/setEditorState")},
                                {"expectedType", std::string(ecs::typeName<EditorState>())},
                                {"actualType", actual}}));
    return;
  }
  auto& main = services.get<entities::MainEntitiesService>();
  ecs::Entity holder = ecs::nullEntity;
  // A storage can exist and still be empty, and back() needs an element, so both are checked. With
  // several holders, the last packed one is updated and the others keep their state.
  if (const auto* states = main.registry.findStorage<EditorState>(); states != nullptr && states->size() > 0) {
    holder = states->packed().back();
  } else {
    // The new holder starts with a default EditorState, so that the patch below has a component to
    // change on either path.
    holder = main.registry.create();
    main.registry.emplace<EditorState>(holder);
  }
  const EditorState copy = *given;
  // Raises the update even when the state does not change.
  main.registry.patch<EditorState>(holder, [&copy](EditorState& state) { state = copy; });
  // The empty value fits the void answer type this command is registered with. It is sent after
  // the patch, so the callback runs with the new state in place.
  answer(callback, ecs::MetaAny());
}

}  // namespace editor

namespace mainmodule {

void registerCoreCommands(core::ServiceRegistry& services) {
  auto& registry = services.get<commands::CommandRegistry>();
  using commands::Command;
  addComponentBased<commands::RenderToScreenCommand>(registry, "qor/render");
  addComponentBased<commands::LoadElementsCommand, std::vector<serialize::DeserializedElement>>(registry,
                                                                                                "qor/loadElements");
  addComponentBased<commands::SaveElementsCommand, std::string>(registry, "qor/saveElements");
  addComponentBased<inputs::MouseMoveEvent>(registry, "qor/inputs/mousemove");
  addComponentBased<inputs::MouseButtonEvent>(registry, "qor/inputs/mousebutton");
  addComponentBased<inputs::KeyboardKeyEvent>(registry, "qor/inputs/keyboardkey");
  addComponentBased<events::TouchRotateEvent>(registry, "qor/inputs/touchrotate");
  addComponentBased<events::TouchPanEvent>(registry, "qor/inputs/touchpan");
  addComponentBased<events::TouchPinchEvent>(registry, "qor/inputs/touchpinch");
  // The argument types stand in call order, a string and then a bool. This list is written by hand
  // and must be kept in step with what the function reads.
  registry.add("qor/editor/history/createSnapshot",
               std::make_unique<Command>(std::vector<MetaType>{typeOf<std::string>(), typeOf<bool>()}, typeOf<void>(),
                                         &editor::createHistorySnapshotCommand));
  registry.add("qor/editor/setEditorState",
               std::make_unique<Command>(std::vector<MetaType>{typeOf<editor::EditorState>()}, typeOf<void>(),
                                         &editor::setEditorStateCommand));
  addComponentBased<editor::SetAbsoluteCropTranslation>(registry, "qor/editor/setAbsoluteCropTranslation");
  addComponentBased<editor::SetCropAreaSize>(registry, "qor/editor/setCropAreaSize");
  // The empty list declares a command without arguments; its answer is a vector of
  // GetAllResultItem.
  registry.add("qor/scene/getAll",
               std::make_unique<Command>(std::vector<MetaType>{},
                                         typeOf<std::vector<commands::GetAllResultItem>>(), &commands::getAllCommand));
  text::registerTextCommands(registry);
}

}  // namespace mainmodule
}  // namespace qor
