/*
 * Copies the status fields of a resource record out and back; the data stays behind, so a record
 * rebuilt from a status carries none even when its state is Ready.
 */
#include "engine/resources/resource_status.h"

namespace qor::compute {

ResourceStatus ResourceStatus::of(const resource::Resource& resource) {
  return ResourceStatus{resource.state, resource.error, resource.completed, resource.total, resource.progressFlag,
                        resource.failure};
}

ResourceStatus ResourceStatus::loaded() { return ResourceStatus{.state = resource::ResourceState::Ready}; }

resource::Resource ResourceStatus::asResource() const {
  resource::Resource resource;
  resource.state = state;
  resource.error = error;
  resource.completed = completed;
  resource.total = total;
  resource.progressFlag = progressFlag;
  resource.failure = failure;
  return resource;
}

}  // namespace qor::compute
