// Whether the engine of an engine object still exists, and how many calls
// into it run on the JavaScript thread at this moment.
//
// JavaScript that the engine calls from inside such a call (a synchronous
// URI resolver during update(), a host asset source's getSupportedMimeTypes,
// a result handler or resolver completion that answers the engine and makes
// it go on) may dispose of the engine or call any other method. The engine
// is then destroyed when the outermost of those calls has returned, never
// while engine code is still running below the JavaScript that asked.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dravik_native {

class EngineLife {
 public:
  EngineLife() = default;
  EngineLife(const EngineLife&) = delete;
  EngineLife& operator=(const EngineLife&) = delete;

  // False from the moment the engine is being destroyed: answers of host
  // functions that come later reach nothing.
  bool alive() const { return alive_.load(); }

  // True from the host's dispose() on: what the engine answers from then
  // on (finishing the call that the disposing JavaScript ran in) is the
  // dispose error instead; answers queued before stay as they are.
  bool disposed() const { return disposed_.load(); }
  void markDisposed() { disposed_.store(true); }

  // Held on the JavaScript thread while engine code runs: around every
  // method of the engine object and every answer that hands control back
  // to the engine.
  class Call {
   public:
    explicit Call(std::shared_ptr<EngineLife> life);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    std::shared_ptr<EngineLife> life_;
  };

  // Runs `release`, which destroys the engine, at once when no call is
  // running, else when the outermost call ends. alive() turns false just
  // before the first release runs.
  void end(std::function<void()> release);

 private:
  void runReleases();

  std::atomic<bool> alive_{true};
  std::atomic<bool> disposed_{false};
  int depth_ = 0;
  std::vector<std::function<void()>> releases_;
};

}  // namespace dravik_native
