// The format of the export pass that is running, a singleton of the main
// registry: Unknown outside export passes. It is kept apart from the engine
// state so that naming the format for one pass wakes only the systems that
// read it (the scene drawing), not everything that follows the engine state.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/types/mime_type.h"

namespace qor {

struct RunningExportFormat {
  types::MimeType mimeType = types::MimeType::Unknown;
  bool operator==(const RunningExportFormat&) const = default;
};

}  // namespace qor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::RunningExportFormat>;
