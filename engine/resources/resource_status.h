// The status part of a resource record: its state, error and progress,
// without the data. Image and video loads report it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/resources/resource.h"

namespace qor::compute {

struct ResourceStatus {
  resource::ResourceState state = resource::ResourceState::Pending;
  resource::ResourceError error = resource::ResourceError::Unknown;
  std::int32_t completed = 0;
  std::int32_t total = 0;
  bool progressFlag = false;
  // Why a failed load failed; empty otherwise.
  std::string failure;

  static ResourceStatus of(const resource::Resource& resource);
  // Ready, with no error and no progress.
  static ResourceStatus loaded();
  // A resource record with this state, error, progress and failure and
  // nothing else.
  resource::Resource asResource() const;
  bool operator==(const ResourceStatus&) const = default;
};

}  // namespace qor::compute
