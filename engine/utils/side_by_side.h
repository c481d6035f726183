// Tasks of one large piece of work (the parts of a page's underlayer)
// run side by side on threads of their own, the caller taking the first
// and waiting for the others: each task writes only what is its own, so
// that the result is the one the tasks give one after another.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace qor::utils {

// Runs task(k) for each k below `count`, task(0) on the calling thread and
// the others on a thread each; where a thread cannot be had, the caller
// runs the tasks left. Rethrows the exception of the first task (by k) that
// threw one, once all are done.
template <typename Task>
void runSideBySide(std::size_t count, Task&& task) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t k) {
    try {
      task(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    std::size_t started = 1;
    try {
      workers.reserve(count > 0 ? count - 1 : 0);
      for (; started < count; ++started) workers.emplace_back(run, started);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t k = started; k < count; ++k) run(k);
    if (count > 0) run(0);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace qor::utils
