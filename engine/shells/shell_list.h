// Every shell of the engine in one place: the systems of the schedule, the
// services and the modules that stand in for areas not built yet, each with
// the area that owes the real one. When an area is built, its real system,
// service or module replaces the shell and its line goes from this list; the
// engine tests check that the shells of a running engine are exactly the
// ones listed here.
#pragma once

#include <span>
#include <string_view>

namespace qor::shells {

struct ShellEntry {
  // A system by its schedule name, a service by its class name, a module by
  // its key in the module registry.
  std::string_view name;
  std::string_view owedBy;
};

inline constexpr std::string_view kCommands = "commands and actions";
inline constexpr std::string_view kHitTesting = "hit testing, selection and input";
inline constexpr std::string_view kTransformEditing = "transform editing and snapping";
inline constexpr std::string_view kHistoryPagesCamera = "history, pages, camera and editor utilities";
inline constexpr std::string_view kTextCropModes = "text and crop edit modes";
inline constexpr std::string_view kVectorEditing = "vector path editing";
inline constexpr std::string_view kDesignBlockModel = "design-block model";
inline constexpr std::string_view kLayout = "layout";
inline constexpr std::string_view kRendering = "rendering";
inline constexpr std::string_view kAnimation = "effect, blur and animation blocks";
inline constexpr std::string_view kResources = "resources, URIs and fetching";
inline constexpr std::string_view kSerialisation = "scene serialisation";
inline constexpr std::string_view kMedia = "media decoding and containers";
inline constexpr std::string_view kExport = "export encoding, thumbnails and usage tracking";
inline constexpr std::string_view kAssets = "asset sources";
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kRegistration = "design-block registration";

// Systems of the schedule, in schedule order.
inline constexpr ShellEntry kShellSystems[] = {
    {"qor::editor::CropEditCommandsSystem", kTextCropModes},
    {"qor::editor::VectorEditCommandsSystem", kVectorEditing},
    {"qor::editor::TouchGesturesSystem", kTransformEditing},
    {"qor::editor::CropEditSystem", kTextCropModes},
    {"qor::editor::ExitCropModeSystem", kTextCropModes},
    {"qor::editor::VectorEditDragSystem", kVectorEditing},
    {"qor::editor::VectorNodeSelectionSystem", kVectorEditing},
    {"qor::editor::ExitVectorModeSystem", kVectorEditing},
    {"qor::editor::CropModeHighlightSystem", kTextCropModes},
    {"qor::editor::AutoTransformModeSystem", kTransformEditing},
    {"qor::media::ThumbnailGeneratorSystem", kExport},
    {"qor::editor::CropEditHandleSystem", kTextCropModes},
    {"qor::editor::CropHandleSyncSystem", kTextCropModes},
    {"qor::editor::VectorEditHandleSystem", kVectorEditing},
    {"qor::editor::VectorHandleSyncSystem", kVectorEditing},
    {"qor::editor::VectorSegmentHoverSystem", kVectorEditing},
};

// Services, by class name.
inline constexpr ShellEntry kShellServices[] = {
    {"qor::compute::VideoThumbnailCache", kMedia},
    {"qor::media::ThumbnailGeneratorService", kExport},
};

// Modules, by key. Every module of the engine is built.
inline constexpr std::span<const ShellEntry> kShellModules{};

}  // namespace qor::shells
