// Sets a flag for as long as a scope lives, then puts back the value it
// found, so that scopes nest and every way out (an exception too) ends it.
#pragma once

namespace qor::utils {

class FlagScope {
 public:
  explicit FlagScope(bool& flag, bool value = true) : flag_(flag), previous_(flag) { flag = value; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  ~FlagScope() { flag_ = previous_; }

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace qor::utils
