// A URI resolver for facade tests that keeps each answer until the test
// gives it, so that a load through it stays under way as long as the test
// needs.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "api/qor.h"

namespace qor::testing {

using HeldUriAnswer = std::function<void(QORResult<std::string>)>;

// Makes the resolver of `qor` hold its answers: `answer` takes the callback
// of the URI asked for last. Whether the resolver was taken.
inline bool holdUriAnswers(QOR& qor, HeldUriAnswer& answer) {
  return qor.setURIResolverAsync([&answer](const std::string&, HeldUriAnswer done) { answer = std::move(done); })
      .hasValue();
}

}  // namespace qor::testing
