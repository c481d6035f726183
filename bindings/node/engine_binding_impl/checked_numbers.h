// Numbers from JavaScript, checked as they were passed, before they are
// narrowed to what the engine keeps. Every number an engine method takes
// goes through here: NaN and the infinities; where a float is kept, a
// finite number beyond the float range (it would become infinite); where an
// integer is kept, a fraction or a number beyond the integer's range (it
// would be cut or wrapped to another number). Each is refused with the
// engine's "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE", which names `what` (the
// property key, or the argument) and the number as it was passed, before
// anything is changed. −0 passes (as 0 where an integer is kept).
#pragma once

#include <napi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravik_native {

// The number of `value` (a JavaScript number; other values as ToNumber
// converts them) for a float.
float toFloat(const Napi::Value& value, std::string_view what);
// For a double: any finite number.
double toDouble(const Napi::Value& value, std::string_view what);
// For an integer of [low, high].
std::int64_t toInteger(const Napi::Value& value, std::int64_t low, std::int64_t high, std::string_view what);
inline std::int32_t toInt32(const Napi::Value& value, std::string_view what) {
  return static_cast<std::int32_t>(toInteger(value, INT32_MIN, INT32_MAX, what));
}
inline std::uint32_t toUint32(const Napi::Value& value, std::string_view what) {
  return static_cast<std::uint32_t>(toInteger(value, 0, UINT32_MAX, what));
}

// The numbers that the current method call narrowed to floats, each with
// the number as it was passed. A method call's scope (conventions.h) holds
// one list, current on its thread while the call runs, so that an engine
// error the call answers names such a number as the host passed it
// (engineError), not as the float the engine was given: setTextFontSize
// of 1e30 is refused naming 1e+30, not 1.0000000150474662e+30.
class NarrowedNumbers {
 public:
  NarrowedNumbers();
  ~NarrowedNumbers();
  NarrowedNumbers(const NarrowedNumbers&) = delete;
  NarrowedNumbers& operator=(const NarrowedNumbers&) = delete;

  // The list of the call running on this thread, or none.
  static NarrowedNumbers* current();
  // The number passed for a float the engine held as `held`, or none.
  std::optional<double> passedFor(double held) const;

 private:
  friend float toFloat(const Napi::Value& value, std::string_view what);
  struct Narrowed {
    float held;
    double passed;
  };
  // In place, so that a call allocates nothing for them; a call narrows at
  // most a few (the eight paddings of camera clamping), and any beyond are
  // named as the engine held them.
  // Only the first count_ are ever read: a call does not clear the rest.
  static constexpr std::size_t kKept = 16;
  std::array<Narrowed, kKept> numbers_;
  std::size_t count_ = 0;
  NarrowedNumbers* outer_;
};

}  // namespace dravik_native
