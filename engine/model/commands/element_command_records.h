// Command records of the element load and save and scene listing commands.
// Plain records.
#pragma once

#include <string>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::commands {

// Loads a blocks document into the current scene.
struct LoadElementsCommand {
  std::string elementsContent;
  bool setHidden = false;
  bool operator==(const LoadElementsCommand&) const = default;
};

// Writes the listed blocks to a blocks document.
struct SaveElementsCommand {
  std::vector<ecs::Entity> entities;
  bool operator==(const SaveElementsCommand&) const = default;
};

// One block of the scene listing.
struct GetAllResultItem {
  ecs::Entity id = ecs::nullEntity;
  std::string typeId;
  bool isSelectable = false;
  bool operator==(const GetAllResultItem&) const = default;
};

}  // namespace qor::commands
