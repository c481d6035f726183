#include "engine/audio/mix_worker.h"

#include <system_error>

namespace qor::audio {

MixWorker::~MixWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool MixWorker::ensureThread() {
  if (thread_.joinable()) return true;
  if (unavailable_ || std::thread::hardware_concurrency() < 2) {
    unavailable_ = true;
    return false;
  }
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    unavailable_ = true;
  }
  return thread_.joinable();
}

void MixWorker::loop() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || posted_ != seen; });
    if (stop_) return;
    seen = posted_;
    const std::function<void()>* job = job_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    done_ = seen;
    finished_.notify_all();
  }
}

void MixWorker::run(const std::function<void()>& job) {
  if (!ensureThread()) return job();
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    ticket = ++posted_;
    failure_ = nullptr;
  }
  wake_.notify_one();
  std::exception_ptr own;
  try {
    job();
  } catch (...) {
    own = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return done_ == ticket; });
  job_ = nullptr;
  if (own) std::rethrow_exception(own);
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace qor::audio
