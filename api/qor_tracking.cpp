// Usage tracking and the colour-space capability, as the host reaches them.
#include "api/qor.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/tracking/tracking_service.h"

namespace qor {

void QOR::startTracking(const std::string& userId, const std::string& deviceId) {
  getServices().get<tracking::TrackingService>().initialize(userId, deviceId);
}

void QOR::overrideTrackingEndpoint(const std::string& url) {
  getServices().get<tracking::TrackingService>().overrideTrackingEndpoint(url);
}

// Unlike the setter, this can fail: an error of the tracking service is handed on, and the value
// is only taken out once it is known to exist.
QORResult<tracking::TrackingMetadata> QOR::getTrackingMetadata() {
  auto metadata = getServices().get<tracking::TrackingService>().getTrackingMetadata();
  if (!metadata.hasValue()) return metadata.error();
  return std::move(metadata).value();
}

void QOR::setTrackingMetadata(const tracking::TrackingMetadata& metadata) {
  getServices().get<tracking::TrackingService>().setTrackingMetadata(metadata);
}

// Answers with a plain true or false in each case and does not return an error.
QORResult<bool> QOR::supportsP3() {
  // Looked up as a pointer because the compute service may be absent, which counts as no support.
  const auto* compute = getServices().getService<compute::SkiaComputeService>();
  if (compute == nullptr) return false;
  const Result<bool> supported = compute->supportsWorkingColorSpace(compute::WorkingColorSpace::DisplayP3);
  // A query that failed is reported as false too, so false does not prove that the display space
  // itself was refused.
  return supported.hasValue() && supported.value();
}

}  // namespace qor
