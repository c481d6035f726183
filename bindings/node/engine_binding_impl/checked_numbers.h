// Numbers from JavaScript, checked as they were passed, before they are
// narrowed to what the engine keeps. Every number an engine method takes
// goes through here: NaN and the infinities, unless the engine checks them
// itself; where a float is kept, a finite number beyond the float range (it
// would become infinite); where an integer is kept, a fraction or a number
// beyond the integer's range (it would be cut or wrapped to another
// number). Each is refused with the engine's
// "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE", which names `what` (the property
// key, or the argument) and the number as it was passed, before anything is
// changed. −0 passes (as 0 where an integer is kept).
#pragma once

#include <napi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravik_native {

// What becomes of NaN and the infinities. Where the engine method tests the
// number for being finite and answers with an error of its own ("The stroke
// width must be a finite number greater than or equal to 0."), they are
// passed on for that test to answer (ToEngine); where its test is a range
// that NaN passes unnoticed (a time "within the block's duration bounds"),
// only the infinities are (InfinitiesToEngine); where it is a lower bound
// alone ("Negative durations are not allowed."), only -infinity is
// (NegativeInfinityToEngine). Whatever no test of the engine's would stop
// is refused here.
enum class NonFinite : std::uint8_t { Refuse, ToEngine, InfinitiesToEngine, NegativeInfinityToEngine };

// The number of `value` (a JavaScript number; other values as ToNumber
// converts them) for a float.
float toFloat(const Napi::Value& value, std::string_view what, NonFinite nonFinite = NonFinite::Refuse);
// For a double: any finite number (any number at all with ToEngine).
double toDouble(const Napi::Value& value, std::string_view what, NonFinite nonFinite = NonFinite::Refuse);
// For an integer of [low, high].
std::int64_t toInteger(const Napi::Value& value, std::int64_t low, std::int64_t high, std::string_view what);
inline std::int32_t toInt32(const Napi::Value& value, std::string_view what) {
  return static_cast<std::int32_t>(toInteger(value, INT32_MIN, INT32_MAX, what));
}
inline std::uint32_t toUint32(const Napi::Value& value, std::string_view what) {
  return static_cast<std::uint32_t>(toInteger(value, 0, UINT32_MAX, what));
}

// The numbers of the current method call that an engine error it answers
// may name. A method call's scope (conventions.h) holds one record, current
// on its thread while the call runs, so that such an error (engineError)
// - names a number the call narrowed to a float as the host passed it, not
//   as the float the engine was given: setTextFontSize of 1e30 is refused
//   naming 1e+30, not 1.0000000150474662e+30;
// - names the key of a NaN or infinity the call passed on to the engine's
//   own test, where the engine's words give the number alone ("The value
//   nan must be a finite number."), as the refusals here name it.
class CallNumbers {
 public:
  CallNumbers();
  ~CallNumbers();
  CallNumbers(const CallNumbers&) = delete;
  CallNumbers& operator=(const CallNumbers&) = delete;

  // The record of the call running on this thread, or none.
  static CallNumbers* current();
  // The number passed for a float the engine held as `held`, or none.
  std::optional<double> passedFor(double held) const;
  // The key of the first NaN or infinity passed on that is the same
  // number as `number` (any NaN for NaN), or none.
  std::optional<std::string_view> keyOfPassedOn(double number) const;

 private:
  friend float toFloat(const Napi::Value& value, std::string_view what, NonFinite nonFinite);
  friend double toDouble(const Napi::Value& value, std::string_view what, NonFinite nonFinite);
  void notePassedOn(double number, std::string_view what);

  struct Narrowed {
    float held;
    double passed;
  };
  struct PassedOn {
    double number;
    std::string key;
  };
  // In place, so that a call allocates nothing for them; a call narrows at
  // most a few (the eight paddings of camera clamping), and any beyond are
  // named as the engine held them.
  // Only the first count_ are ever read: a call does not clear the rest.
  static constexpr std::size_t kKept = 16;
  std::array<Narrowed, kKept> numbers_;
  std::size_t count_ = 0;
  // A call passes on few numbers that are not finite (the engine refuses
  // the first); keys beyond these are not named.
  static constexpr std::size_t kPassedOnKept = 4;
  std::array<PassedOn, kPassedOnKept> passedOn_;
  std::size_t passedOnCount_ = 0;
  CallNumbers* outer_;
};

}  // namespace dravik_native
