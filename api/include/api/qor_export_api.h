// The facade's exports: images and documents, colour masks, audio and video.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/model/export/export_options.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor {

// The options of the image and document export methods, as the host passes
// them.
using exports::ExportOptions;
using exports::ExportAudioOptions;
using exports::ExportVideoOptions;

class QORExportApi : public QORFacadeBase<QORExportApi> {
 public:
  // ---- Export (qor_export.cpp) ----
  // Exports a block (a page, a scene, a group or any other block) as the
  // MIME type's file: PNG, JPEG, WebP, TGA, raw RGBA pixels, SVG or PDF (a
  // scene gives one PDF page per page). The callback runs once, before the
  // call returns or in a later update when the export waits for loading
  // blocks; the scene is as before when it runs.
  void exportToBuffer(Block block, const std::string& mimeType, std::function<void(QORResult<types::Data>)> callback,
                      const ExportOptions& options);
  // The export and a colour mask of it: pixels the mask colour (each
  // component in [0, 1]) paints become that colour in the mask, all others
  // white. The callback receives the image, then the mask; on failure both
  // carry the error. The mask colour setting is as before when it runs.
  void exportWithColorMaskToBuffer(Block block, const std::string& mimeType, float maskColorR, float maskColorG,
                                   float maskColorB,
                                   std::function<void(QORResult<types::Data>, QORResult<types::Data>)> callback,
                                   const ExportOptions& options);

  // ---- Audio and video (qor_export_audio.cpp, qor_export_video.cpp) ----
  // The sound of a page, track, group or block (a scene: its first page)
  // from timeOffset for duration seconds (0: the whole target) as a WAV file
  // of 32-bit float samples ("audio/wav") or an M4A file ("audio/mp4",
  // "audio/x-m4a"), at 48000 Hz in two channels. progress gets (rendered,
  // encoded, total) 10-ms frames; result runs once, in a later update (at
  // once when the export is refused).
  void exportAudioToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                           std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                           std::function<void(QORResult<types::Data>)> result, const ExportAudioOptions& options);
  // An MP4 file (H.264 and AAC) of a page from timeOffset for duration
  // seconds at options.framerate, rendered one frame per update. progress
  // gets (rendered, in the file, total) frames; result runs once, in a later
  // update (at once when the export is refused).
  void exportVideoToBuffer(Block block, double timeOffset, double duration, const std::string& mimeType,
                           std::function<void(std::int32_t, std::int32_t, std::int32_t)> progress,
                           std::function<void(QORResult<types::Data>)> result, const ExportVideoOptions& options);

 protected:
  QORExportApi() = default;
  ~QORExportApi() = default;
};

}  // namespace qor
