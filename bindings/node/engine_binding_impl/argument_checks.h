// The checks of a method's arguments, with the method's fixed TypeError
// text, and the optional arguments that fall back to a default.
#pragma once

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "bindings/node/engine_binding_impl/checked_numbers.h"

namespace dravik_native {

// The JavaScript type an argument must have. Object passes objects and
// functions (so arrays too) but not null; Array uses the array test.
enum class Arg : std::uint8_t { Number, String, Boolean, Object, Function, Array };

// Throws a TypeError with `message` when fewer arguments than `expected` were
// passed or when one of them has another type. Extra arguments are ignored.
void checkArguments(const Napi::CallbackInfo& info, std::initializer_list<Arg> expected, const char* message);

// True when argument `index` exists and has the type `kind`.
bool hasArgument(const Napi::CallbackInfo& info, std::size_t index, Arg kind);

// Optional arguments: the value when the argument exists and has the right
// type, else the fallback. A number given is checked as toFloat and
// toDouble check it (checked_numbers.h), naming `what`.
float optionalFloat(const Napi::CallbackInfo& info, std::size_t index, float fallback, std::string_view what,
                    NonFinite nonFinite = NonFinite::Refuse);
double optionalDouble(const Napi::CallbackInfo& info, std::size_t index, double fallback, std::string_view what);
// The same for an argument that, when given (anything but undefined), must be
// a number: another value throws the TypeError with `message` rather than
// falling back, so that a numeric string or null is never taken for the
// default.
float givenFloat(const Napi::CallbackInfo& info, std::size_t index, float fallback, std::string_view what,
                 const char* message, NonFinite nonFinite = NonFinite::Refuse);
bool optionalBoolean(const Napi::CallbackInfo& info, std::size_t index, bool fallback);

// An optional index of a text range, a paragraph or the text cursor: -1 (an
// open end, every paragraph) when the argument is missing or no number;
// otherwise an integer from `lowest` to 2^31 - 1. NaN, an infinity, a
// fraction, a number below `lowest` or beyond 32 bits is refused with the
// engine's error naming the number as passed, never cut or wrapped to
// another index. (The cursor passes every 32-bit number on: its own check
// names both ends of a negative range.)
std::int32_t optionalIndex(const Napi::CallbackInfo& info, std::size_t index, std::int32_t lowest = -1);

}  // namespace dravik_native
