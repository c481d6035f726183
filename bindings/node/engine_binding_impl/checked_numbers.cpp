/*
 * Turns JavaScript values into the floats, doubles and integers the engine takes, throwing an
 * engine error for a number that does not fit. While a CallNumbers record is current on the
 * thread, the float and double conversions also write into it what a later error message needs:
 * the original of a number that narrowing changed, and the key of a non-finite number that was let
 * through. Without a record the checks are the same and nothing is noted.
 */
#include "bindings/node/engine_binding_impl/checked_numbers.h"

#include <cmath>
#include <string>

#include "api/types.h"
#include "bindings/node/engine_binding_impl/engine_results.h"

namespace dravik_native {

namespace {

// Always throws, so the code after a call to it runs only for accepted numbers.
[[noreturn]] void refuse(Napi::Env env, double number, std::string_view what, std::string range) {
  throw engineError(env,
                    qor::makeError(qor::ErrorId::BLOCK_PROPERTY_VALUE_OUT_OF_RANGE,
                                   {{"value", number}, {"property", std::string(what)}, {"range", std::move(range)}}));
}

// ToNumber can run the host's own valueOf, so each conversion calls this once and both tests and
// returns that one result.
double numberOf(const Napi::Value& value) { return value.ToNumber().DoubleValue(); }

thread_local CallNumbers* currentCall = nullptr;

// Whether two numbers that are not finite are the same: NaN and NaN, or
// infinities of one sign.
bool sameNonFinite(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

// Whether a number that is not finite goes to the engine's own test.
bool passesOn(double number, NonFinite nonFinite) {
  switch (nonFinite) {
    case NonFinite::Refuse: return false;
    case NonFinite::ToEngine: return true;
    case NonFinite::InfinitiesToEngine: return !std::isnan(number);
    // Relies on the number not being finite: NaN compares false, which leaves only -infinity.
    case NonFinite::NegativeInfinityToEngine: return number < 0.0;
  }
  return false;
}

}  // namespace

// Records nest like a stack: a call made inside another hides the outer record until its own is
// destroyed.
CallNumbers::CallNumbers() : outer_(currentCall) { currentCall = this; }
CallNumbers::~CallNumbers() { currentCall = outer_; }
CallNumbers* CallNumbers::current() { return currentCall; }

std::optional<double> CallNumbers::passedFor(double held) const {
  for (std::size_t i = 0; i < count_; ++i) {
    // The first match wins when two passed numbers narrowed to the same float.
    if (static_cast<double>(numbers_[i].held) == held) return numbers_[i].passed;
  }
  return std::nullopt;
}

std::optional<std::string_view> CallNumbers::keyOfPassedOn(double number) const {
  if (std::isfinite(number)) return std::nullopt;
  for (std::size_t i = 0; i < passedOnCount_; ++i) {
    if (sameNonFinite(passedOn_[i].number, number)) return std::string_view(passedOn_[i].key);
  }
  return std::nullopt;
}

void CallNumbers::notePassedOn(double number, std::string_view what) {
  if (passedOnCount_ < kPassedOnKept) passedOn_[passedOnCount_++] = {number, std::string(what)};
}

float toFloat(const Napi::Value& value, std::string_view what, NonFinite nonFinite) {
  const double number = numberOf(value);
  const auto narrowed = static_cast<float>(number);
  CallNumbers* call = currentCall;
  if (!std::isfinite(number) && passesOn(number, nonFinite)) {
    if (call != nullptr) call->notePassedOn(number, what);
    return narrowed;
  }
  // Catches both a refused NaN or infinity and a finite number such as 1e39 that became infinite
  // by narrowing.
  if (!std::isfinite(narrowed)) {
    refuse(value.Env(), number, what,
           "a finite number within the float range, up to 3.4028234663852886e+38 either side of 0");
  }
  // Only inexact numbers take a slot: 0.1 is kept, 0.5 is not.
  if (static_cast<double>(narrowed) != number && call != nullptr && call->count_ < CallNumbers::kKept) {
    call->numbers_[call->count_++] = {narrowed, number};
  }
  return narrowed;
}

double toDouble(const Napi::Value& value, std::string_view what, NonFinite nonFinite) {
  const double number = numberOf(value);
  if (!std::isfinite(number)) {
    if (!passesOn(number, nonFinite)) refuse(value.Env(), number, what, "a finite number");
    if (CallNumbers* call = currentCall) call->notePassedOn(number, what);
  }
  return number;
}

std::int64_t toInteger(const Napi::Value& value, std::int64_t low, std::int64_t high, std::string_view what) {
  const double number = numberOf(value);
  // The bounds the callers use (32-bit ranges, 2^53 for an address) are
  // exact doubles.
  if (!(number >= static_cast<double>(low) && number <= static_cast<double>(high) && std::trunc(number) == number)) {
    refuse(value.Env(), number, what, "an integer from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace dravik_native
