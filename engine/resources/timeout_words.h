// Which of its time-outs ended an HTTP transfer, in words for people: the
// connect time-out, the whole time-out or the low-speed limit, with how
// long it is.
#pragma once

#include <string>
#include <string_view>

#include "engine/resources/fetch_types.h"

namespace qor::fetch {

// `curlWords` is curl's own message of the time-out; `connected` whether
// the transfer had its connection.
std::string timeoutFailure(std::string_view curlWords, bool connected, const FetchLimits& limits);

}  // namespace qor::fetch
