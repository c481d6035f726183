// Tests of deep walks: work run on a thread of its own whose stack is as
// small as the test asks (a worker thread's, or smaller), joined before
// the call returns.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace qor::testing {

inline void onThreadWithStack(std::size_t bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, bytes) != 0) {
    throw std::runtime_error("no thread attributes");
  }
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attributes, body, &work);
  pthread_attr_destroy(&attributes);
  if (made != 0) throw std::runtime_error("no thread");
  pthread_join(thread, nullptr);
}

}  // namespace qor::testing
