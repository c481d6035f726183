// The identity under which an engine records usage events, handed from one
// engine to another so that both report under one user, device and session.
#pragma once

#include <string>

namespace qor::tracking {

struct TrackingMetadata {
  std::string userId;
  std::string deviceId;
  std::string sessionId;
  std::string endpoint;
};

}  // namespace qor::tracking
