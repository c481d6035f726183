// Room on the stack for walks as deep as their data. A walk that recurses
// once per level of a block tree calls each level through `withStackRoom`,
// which runs it on the thread's own stack while that has room and on a
// stack segment of its own once the stack runs low. A tree thousands of
// levels deep is then walked on a worker thread's few megabytes as on the
// main thread's eight, and the recursion needs no bound of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/utils/function_ref.h"

namespace qor::utils {

// The stack a walk keeps free below each level: room for the deepest call a
// level makes that does not recurse (laying out a text, drawing a picture).
inline constexpr std::size_t kStackReserve = std::size_t{512} << 10;

// The size of each stack segment a walk continues on.
inline constexpr std::size_t kStackSegmentBytes = std::size_t{16} << 20;

// Bytes of stack left below the caller on the stack it runs on (the most a
// size_t holds when the thread's stack cannot be found out).
std::size_t stackLeft() noexcept;

// Runs `work` on a fresh stack segment and returns when it has returned;
// an exception that `work` throws comes out of this call. std::bad_alloc
// when no segment can be mapped.
void runOnFreshStack(FunctionRef<void()> work);

template <typename F>
std::invoke_result_t<F&> withStackRoom(F&& work) {
  using R = std::invoke_result_t<F&>;
  if (stackLeft() >= kStackReserve) return work();
  if constexpr (std::is_void_v<R>) {
    runOnFreshStack(work);
  } else {
    static_assert(!std::is_reference_v<R>, "the work returns a value");
    std::optional<R> result;
    runOnFreshStack([&] { result.emplace(work()); });
    return std::move(*result);
  }
}

}  // namespace qor::utils

// withStackRoom for the libraries the engine compiles from source in an
// older language (the Yoga layout's recursion, cmake/Yoga.cmake).
extern "C" void qorRunWithStackRoom(void (*work)(void*), void* context);
