// The facade's usage tracking: who sends the process's usage events, where
// they go and the metadata they carry.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <string>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/model/tracking/tracking_metadata.h"
#include "engine/result/result.h"

namespace qor {

class QORTrackingApi : public QORFacadeBase<QORTrackingApi> {
 public:
  // Makes this engine the sender of the process's usage events.
  void startTracking(const std::string& userId, const std::string& deviceId);
  // The base URL that usage events are posted to; unchecked here.
  void overrideTrackingEndpoint(const std::string& url);
  // "UTILS.TRACKING_NOT_ENABLED" until tracking has been started.
  QORResult<tracking::TrackingMetadata> getTrackingMetadata();
  // Replaces the metadata that usage events carry.
  void setTrackingMetadata(const tracking::TrackingMetadata& metadata);

 protected:
  QORTrackingApi() = default;
  ~QORTrackingApi() = default;
};

}  // namespace qor
