/*
 * Runs one file read through std::async and passes its result on through a future, which poll()
 * empties and the destructor therefore checks before waiting.
 */
#include "engine/resources/background_file_read.h"

#include <chrono>
#include <utility>

namespace qor::resource {

// stop_ is declared before outcome_, so it exists before the thread reads it.
BackgroundFileRead::BackgroundFileRead(LocalFile file)
    : outcome_(std::async(std::launch::async,
                          [this, file = std::move(file)] { return readLocalResourceFile(file, kMaxLocalResourceBytes, &stop_); })) {}

BackgroundFileRead::~BackgroundFileRead() {
  stop_.store(true, std::memory_order_relaxed);
  if (outcome_.valid()) outcome_.wait();
}

std::optional<Result<types::Data>> BackgroundFileRead::poll() {
  if (!outcome_.valid() || outcome_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return outcome_.get();
}

}  // namespace qor::resource
