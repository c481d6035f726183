// The engine facade: the one object through which a host (the Node.js
// module, tests, tools) drives an engine. It owns the engine and its two
// registries, creates, loads and saves scenes and block documents, lets the
// host subscribe to block events and carries the block methods.
//
// Each concern's methods are declared by one base of QOR, the class
// QOR<Concern>Api of api/qor_<concern>_api.h; this header brings them all and
// is the one a host includes.
//
// Everything here runs on the engine thread: the thread that calls the
// facade and update(). Methods that finish through a callback call it
// exactly once on that thread, before they return or during a later update.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/qor_animations_api.h"
#include "api/qor_appearance_api.h"
#include "api/qor_assets_api.h"
#include "api/qor_block_state.h"
#include "api/qor_blocks_api.h"
#include "api/qor_camera_api.h"
#include "api/qor_crop_api.h"
#include "api/qor_editor_api.h"
#include "api/qor_events_api.h"
#include "api/qor_export_api.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_fills_effects_api.h"
#include "api/qor_geometry_api.h"
#include "api/qor_geometry_types.h"
#include "api/qor_grouping_api.h"
#include "api/qor_history_api.h"
#include "api/qor_ids.h"
#include "api/qor_media_api.h"
#include "api/qor_playback_api.h"
#include "api/qor_properties_api.h"
#include "api/qor_resources_api.h"
#include "api/qor_scenes_api.h"
#include "api/qor_settings_api.h"
#include "api/qor_shapes_api.h"
#include "api/qor_spot_colors_api.h"
#include "api/qor_stroke_api.h"
#include "api/qor_text_api.h"
#include "api/qor_text_cursor_api.h"
#include "api/qor_thumbnails_api.h"
#include "api/qor_timeline_api.h"
#include "api/qor_tracking_api.h"
#include "api/qor_variables_api.h"
#include "engine/model/audio/audio_context_type.h"
#include "engine/model/compute/context_type.h"
#include "engine/model/export/export_options.h"
#include "engine/model/tracking/tracking_metadata.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor {

class PropertyKeyCache;

class QOR : public QORAssetsApi,
            public QORTrackingApi,
            public QORScenesApi,
            public QOREventsApi,
            public QORBlocksApi,
            public QORGeometryApi,
            public QORAppearanceApi,
            public QORShapesApi,
            public QORGroupingApi,
            public QORFillsEffectsApi,
            public QORStrokeApi,
            public QORCropApi,
            public QORPropertiesApi,
            public QORAnimationsApi,
            public QORExportApi,
            public QORThumbnailsApi,
            public QORSettingsApi,
            public QORHistoryApi,
            public QOREditorApi,
            public QORVariablesApi,
            public QORSpotColorsApi,
            public QORTimelineApi,
            public QORPlaybackApi,
            public QORMediaApi,
            public QORResourcesApi,
            public QORTextApi,
            public QORTextCursorApi,
            public QORCameraApi {
 public:
  struct Impl;

  // Creates the compute context of `contextType` from `contextArguments`,
  // an audio context of `audioContextType` and the facade.
  static QORResult<std::unique_ptr<QOR>> createEngine(compute::ContextType contextType, std::any contextArguments,
                                                      audio::AudioContextType audioContextType,
                                                      const settings::QORSettings& settings);

  QOR(std::shared_ptr<compute::IComputeContext> computeContext, std::shared_ptr<audio::AudioContext> audioContext,
      const settings::QORSettings& settings);
  ~QOR();
  QOR(const QOR&) = delete;
  QOR& operator=(const QOR&) = delete;

  // ---- Engine access ----
  QOREngine& getEngine();
  const std::shared_ptr<QOREngine>& getEngineShared() const;
  // Runs one engine frame; true when the frame changed something or work is
  // still outstanding.
  bool update();
  // The instance number this facade's engine was built with.
  int getInstanceNumber() const;
  // The engine's cache of resolved property keys.
  PropertyKeyCache& propertyKeys();

  // ---- Position and size modes, alignment (qor_geometry.cpp, qor_geometry_bounds.cpp) ----
  // Geometry methods that QOR declares itself rather than through
  // api/qor_geometry_api.h: hosts pass `&QOR::setWidthMode` and the like to
  // templates that deduce the mode or alignment type from a member of QOR.
  // A mode says how a position or size is read (design units, a fraction of
  // the parent, or automatic); the setters check as the value setters do.
  QORResult<void> setPositionXMode(Block block, PositionMode mode);
  QORResult<void> setPositionYMode(Block block, PositionMode mode);
  QORResult<PositionMode> getPositionXMode(Block block);
  QORResult<PositionMode> getPositionYMode(Block block);
  QORResult<void> setWidthMode(Block block, SizeMode mode);
  QORResult<void> setHeightMode(Block block, SizeMode mode);
  QORResult<SizeMode> getWidthMode(Block block);
  QORResult<SizeMode> getHeightMode(Block block);
  // Alignment of several blocks (one block aligns within its parent).
  QORResult<void> alignHorizontally(const std::vector<Block>& blocks, types::HorizontalBlockAlignment alignment);
  QORResult<void> alignVertically(const std::vector<Block>& blocks, types::VerticalBlockAlignment alignment);

 private:
  friend class QORInternal;
  // The engine's services, for the facade's own sources (api/base/qor_services.h).
  core::ServiceRegistry& getServices();
  // The asset sources every engine starts with.
  void addDefaultAssetSources();
  // The scene-colours and animations sources.
  void addBuiltInSceneSources();

  std::unique_ptr<Impl> impl_;
};

}  // namespace qor
