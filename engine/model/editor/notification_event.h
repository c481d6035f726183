// A notification for the host's listeners: what happened (`id`), with a
// title and a message to show.
#pragma once

#include <cstdint>
#include <string>

namespace qor::notifications {

struct NotificationEvent {
  std::int32_t kind = 0;
  std::string id;
  std::string title;
  std::string message;
};

}  // namespace qor::notifications
