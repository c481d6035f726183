// A value that most records leave at its default, kept on the heap only
// when it is set: a record holds a pointer where the value would take its
// whole size (an asset's payload takes 256 bytes, and a source of a million
// assets rarely gives one). A copy copies the value; an empty box reads as
// the default value. Reads go through `*` and `->`, changes through edit().
#pragma once

#include <memory>
#include <utility>

namespace qor::assets {

template <typename T>
class BoxedValue {
 public:
  BoxedValue() = default;
  // A default value is kept as none.
  BoxedValue(T value) { assign(std::move(value)); }  // NOLINT(google-explicit-constructor): stands for the value
  BoxedValue(const BoxedValue& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  BoxedValue(BoxedValue&&) noexcept = default;
  BoxedValue& operator=(const BoxedValue& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  BoxedValue& operator=(BoxedValue&&) noexcept = default;
  BoxedValue& operator=(T value) {
    assign(std::move(value));
    return *this;
  }

  const T& get() const { return value_ ? *value_ : defaultValue(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }
  operator const T&() const { return get(); }  // NOLINT(google-explicit-constructor)

  // The value to change in place (made when there is none).
  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

  // Whether a value other than the default was ever given.
  bool held() const { return value_ != nullptr; }

  bool operator==(const BoxedValue& other) const { return get() == other.get(); }
  bool operator==(const T& other) const { return get() == other; }

 private:
  static const T& defaultValue() {
    static const T value{};
    return value;
  }
  void assign(T value) {
    if (value == defaultValue()) {
      value_.reset();
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
  }

  std::unique_ptr<T> value_;
};

}  // namespace qor::assets
