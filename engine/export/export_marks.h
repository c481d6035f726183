// The marks an export pass puts on the scene for its time: the exported
// block unhidden, the scene marked for export and every block of the
// exported hierarchy marked as part of it (the frame draws only that
// hierarchy while the marks are there). All of them go when the pass ends,
// however it ends.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::exports {

class ExportMarks {
 public:
  ExportMarks(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity scene);
  ~ExportMarks();
  ExportMarks(const ExportMarks&) = delete;
  ExportMarks& operator=(const ExportMarks&) = delete;

 private:
  entities::SceneEntitiesService& entities_;
  ecs::Entity block_;
  ecs::Entity scene_;
  bool wasHidden_ = false;
  bool addedExportTag_ = false;
};

}  // namespace qor::exports
