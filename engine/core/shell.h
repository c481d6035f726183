// The mark of a shell: a system, service or module of an area that is not
// built yet. Every area is built: a running engine holds no shell.
#pragma once

namespace qor::shells {

class Shell {
 public:
  virtual ~Shell() = default;
};

// Whether `object` is a shell.
template <typename T>
bool isShell(const T& object) {
  return dynamic_cast<const Shell*>(&object) != nullptr;
}

}  // namespace qor::shells
