// Disposables and lifetimes. A lifetime owns disposables (signal connections,
// mostly) and disposes them, newest first, when asked or when it goes.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace qor::utils {

class IDisposable {
 public:
  virtual ~IDisposable() = default;
  virtual void dispose() = 0;
};

class LifeTime : public IDisposable {
 public:
  // (Made and destroyed out of line, so that the list's code is compiled
  // once, in lifetime.cpp.)
  LifeTime();
  LifeTime(const LifeTime&) = delete;
  LifeTime& operator=(const LifeTime&) = delete;
  // Disposes everything it owns.
  ~LifeTime() override;

  // Appends a disposable; a null pointer is ignored.
  void add(std::unique_ptr<IDisposable> disposable);

  // Disposes and destroys every disposable, the one added last first, each
  // completely before the next. A disposable is taken out before it is
  // disposed, so one that adds to this lifetime while being disposed does
  // not disturb the order. The lifetime may be reused afterwards.
  void dispose() override;

  std::vector<std::unique_ptr<IDisposable>> disposables;
};

}  // namespace qor::utils
