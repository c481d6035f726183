// Usage tracking and the colour-space capability, as the host reaches them.
#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/tracking/tracking_service.h"

namespace qor {

void QORTrackingApi::startTracking(const std::string& userId, const std::string& deviceId) {
  servicesOf(facade()).get<tracking::TrackingService>().initialize(userId, deviceId);
}

void QORTrackingApi::overrideTrackingEndpoint(const std::string& url) {
  servicesOf(facade()).get<tracking::TrackingService>().overrideTrackingEndpoint(url);
}

QORResult<tracking::TrackingMetadata> QORTrackingApi::getTrackingMetadata() {
  auto metadata = servicesOf(facade()).get<tracking::TrackingService>().getTrackingMetadata();
  if (!metadata.hasValue()) return metadata.error();
  return std::move(metadata).value();
}

void QORTrackingApi::setTrackingMetadata(const tracking::TrackingMetadata& metadata) {
  servicesOf(facade()).get<tracking::TrackingService>().setTrackingMetadata(metadata);
}

QORResult<bool> QOREditorApi::supportsP3() {
  const auto* compute = servicesOf(facade()).getService<compute::SkiaComputeService>();
  if (compute == nullptr) return false;
  const Result<bool> supported = compute->supportsWorkingColorSpace(compute::WorkingColorSpace::DisplayP3);
  return supported.hasValue() && supported.value();
}

}  // namespace qor
