// Parses arbitrary bytes as JSON text from outside is parsed (in place and
// from a copy) and with RapidJSON's own iterative parse, and stops on any
// difference: a text one accepts and the other refuses, two trees that
// differ, or two trees that write different texts (trees are compared
// where RapidJSON's own number conversion gives every value right). The
// same text is parsed within limits taken from its length, which refuse it
// exactly when its tree goes beyond them (the pre-scan only then), with a
// top-level member left out, and into nlohmann's documents within limits,
// which hold what nlohmann's own parse builds. Built
// only with clang and libFuzzer (see scripts/fuzz.sh); the scene document
// fuzzer takes the same parse on through whole loads.
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes a few JSON texts into <dir> as a starting corpus, and exits.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <nlohmann/json.hpp>

#include "engine/types/json_document_parse.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_limits.h"
#include "engine/types/tests/json_tree_match.h"

namespace {

// Inputs longer than this are only parsed: the comparisons would go as
// deep on the call stack as the text nests.
constexpr std::size_t kCompareLimit = 16384;

// Writes the tree back as text; empty when the writer refuses a value (a
// double that is not finite).
std::string written(const rapidjson::Document& document) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!document.Accept(writer)) return {};
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The power of ten of the first nonzero digit of a number's text, its
// count of significant digits and whether it is zero.
struct Digits {
  long long order = -1;
  long long significant = 0;
  long long fraction = 0;
  long long exponent = 0;
  bool zero = true;
};

// The digits of `text` when it is a number's text (numbers are kept as text
// in the trees of RapidJSON's parse that does not convert them).
std::optional<Digits> digitsOf(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at != end && *at == '-') ++at;
  if (at == end || *at < '0' || *at > '9') return std::nullopt;
  Digits digits;
  bool fraction = false;
  for (; at != end && *at != 'e' && *at != 'E'; ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    if (*at < '0' || *at > '9') return std::nullopt;
    if (fraction) ++digits.fraction;
    if (!fraction) {
      if (!digits.zero || *at != '0') ++digits.order;
    } else if (digits.zero && *at == '0') {
      --digits.order;
    }
    if (*at != '0') digits.zero = false;
    if (!digits.zero) ++digits.significant;
  }
  if (at != end) {
    ++at;
    const bool negative = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    for (; at != end; ++at) {
      if (*at < '0' || *at > '9') return std::nullopt;
      digits.exponent = std::min(digits.exponent * 10 + (*at - '0'), 1'000'000'000LL);
    }
    if (negative) digits.exponent = -digits.exponent;
  }
  return digits;
}

// Whether RapidJSON's own conversion gives every number of the tree right:
// 17 significant digits at most (it misrounds some longer ones) and the
// first between 10^-300 and 10^300 (beyond, it reads outside its tables),
// or a zero written with a power of ten between 10^-22 and 10^22 (beyond,
// it gives a number that is not zero).
bool tame(const rapidjson::Value& value) {
  if (value.IsArray()) {
    for (const auto& element : value.GetArray())
      if (!tame(element)) return false;
    return true;
  }
  if (value.IsObject()) {
    for (const auto& member : value.GetObject())
      if (!tame(member.value)) return false;
    return true;
  }
  if (!value.IsString()) return true;
  const auto digits = digitsOf({value.GetString(), value.GetStringLength()});
  if (!digits) return true;
  if (digits->zero) return digits->exponent - digits->fraction >= -22 && digits->exponent - digits->fraction <= 22;
  return digits->significant <= 17 && digits->order + digits->exponent >= -300 &&
         digits->order + digits->exponent <= 300;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the number `ours` is what its text gives: the integer kinds of
// RapidJSON's reader, and otherwise the C library's nearest double.
bool numberIs(const rapidjson::Value& ours, const std::string& text) {
  const bool minus = text[0] == '-';
  if (text.find_first_of(".eE") == std::string::npos) {
    errno = 0;
    const unsigned long long magnitude = std::strtoull(text.c_str() + (minus ? 1 : 0), nullptr, 10);
    if (errno == 0) {
      if (!minus) {
        return ours.IsUint64() && ours.GetUint64() == magnitude && ours.IsUint() == (magnitude <= 0xFFFFFFFFull);
      }
      if (magnitude <= 1ull << 63) {
        const auto value = static_cast<long long>(0 - magnitude);
        return ours.IsInt64() && ours.GetInt64() == value && ours.IsInt() == (magnitude <= 1ull << 31);
      }
    }
  }
  return ours.IsDouble() && sameBits(ours.GetDouble(), std::strtod(text.c_str(), nullptr));
}

// Whether `ours` has the shape of `asText`, RapidJSON's tree with numbers
// kept as text, each number what its text gives.
bool matchesText(const rapidjson::Value& ours, const rapidjson::Value& asText) {
  if (ours.IsNumber()) {
    return asText.IsString() && numberIs(ours, std::string(asText.GetString(), asText.GetStringLength()));
  }
  if (ours.IsArray()) {
    if (!asText.IsArray() || ours.Size() != asText.Size()) return false;
    for (rapidjson::SizeType i = 0; i < ours.Size(); ++i)
      if (!matchesText(ours[i], asText[i])) return false;
    return true;
  }
  if (ours.IsObject()) {
    if (!asText.IsObject() || ours.MemberCount() != asText.MemberCount()) return false;
    for (auto i = ours.MemberBegin(), j = asText.MemberBegin(); i != ours.MemberEnd(); ++i, ++j)
      if (!qor::types::sameJsonTree(i->name, j->name) || !matchesText(i->value, j->value)) return false;
    return true;
  }
  return qor::types::sameJsonTree(ours, asText);
}

// The deepest level and the values of a tree.
void measure(const rapidjson::Value& value, std::size_t level, std::size_t& depth, std::size_t& values) {
  ++values;
  if (value.IsArray()) {
    depth = std::max(depth, level + 1);
    for (const rapidjson::Value& item : value.GetArray()) measure(item, level + 1, depth, values);
  } else if (value.IsObject()) {
    depth = std::max(depth, level + 1);
    for (const auto& member : value.GetObject()) measure(member.value, level + 1, depth, values);
  }
}

// The parses within limits, for a text the parse without them accepted
// into `document`.
void checkLimits(const std::string& text, const rapidjson::Document& document) {
  std::size_t depth = 0;
  std::size_t values = 0;
  measure(document, 0, depth, values);
  const qor::types::JsonLimits limits{text.size() % 9, text.size() % 97};
  const bool within = depth <= limits.maxDepth && values <= limits.maxValues;
  std::string working = text;
  rapidjson::Document limited;
  const auto outcome = qor::types::parseJsonInPlace(working.data(), working.size(), limited, limits);
  if ((outcome == qor::types::JsonParseOutcome::Parsed) != within) __builtin_trap();
  if (within && !qor::types::sameJsonTree(limited, document)) __builtin_trap();
  if (!within && outcome == qor::types::JsonParseOutcome::NotJson) __builtin_trap();
  if (qor::types::scanJsonText(text, limits) != qor::types::JsonLimitFault::None && within) __builtin_trap();
  // Its tokens and runs of white space: the parse refuses what the scan
  // refuses, for the same fault, whole or in pieces.
  const qor::types::JsonLimits runs{.maxTokenLength = text.size() % 11 * 7, .maxWhiteSpace = text.size() % 13 * 6};
  const qor::types::JsonLimitFault scanned = qor::types::scanJsonText(text, runs);
  working = text;
  rapidjson::Document held;
  if (qor::types::limitFaultOf(qor::types::parseJsonInPlace(working.data(), working.size(), held, runs)) != scanned) {
    __builtin_trap();
  }
  qor::types::JsonLimitScan pieces(runs);
  for (std::size_t at = 0; at < text.size(); at += 1 + at % 97) {
    pieces.read(std::string_view(text).substr(at, 1 + at % 97));
  }
  if (pieces.fault() != scanned) __builtin_trap();
  // A member left out: the object without it.
  if (document.IsObject() && document.MemberCount() > 0) {
    const std::string_view first(document.MemberBegin()->name.GetString(), document.MemberBegin()->name.GetStringLength());
    std::vector<std::string_view> kept;
    for (const auto& member : document.GetObject()) {
      const std::string_view name(member.name.GetString(), member.name.GetStringLength());
      if (name != first) kept.push_back(name);
    }
    if (kept.empty()) kept.push_back("\x01none");
    working = text;
    rapidjson::Document lean;
    if (qor::types::parseJsonInPlace(working.data(), working.size(), lean, qor::types::JsonLimits{}, kept) !=
        qor::types::JsonParseOutcome::Parsed) {
      __builtin_trap();
    }
    // Names written with escapes are kept, whatever they read.
    for (const auto& member : lean.GetObject()) {
      const std::string_view name(member.name.GetString(), member.name.GetStringLength());
      if (name == first && text.find('\\') == std::string::npos) __builtin_trap();
    }
    if (lean.MemberCount() > document.MemberCount()) __builtin_trap();
  }
  // nlohmann's documents within limits hold what its own parse builds.
  qor::types::JsonLimitFault fault = qor::types::JsonLimitFault::None;
  const nlohmann::json ours = qor::types::parseJsonWithin(text, qor::types::JsonLimits{}, fault);
  const nlohmann::json theirs = qor::types::parseJsonOrDiscarded(text);
  if (ours.is_discarded() != theirs.is_discarded()) __builtin_trap();
  if (!ours.is_discarded() && ours != theirs) __builtin_trap();
  if ((qor::types::parseJsonWithin(text, limits, fault).is_discarded()) == within && !theirs.is_discarded()) {
    __builtin_trap();
  }
}

void writeSeeds(const std::string& dir) {
  const char* seeds[] = {
      R"({"format": "//velmar.qor/scene", "version": "1.10.0", "designElements": [{"entity": 3004,
"id": "//velmar.qor/fill/color", "block_common": {"version": 2, "name": "", "exportable": true},
"metadata": [], "value": {"tint": 1.0, "components": {"x": 0.6700000166893005, "y": -0.0, "w": 1e-5}}}]})",
      R"([0, -0, 4294967295, 4294967296, -2147483648, -2147483649, 18446744073709551615, 18446744073709551616,
1.7677669525146485, 123456789012345.6, 0.1e309, 2.5e-320, 1E+2, true, false, null])",
      R"(["a\"b\\c\/d\be\ff\ng\rh\ti", "\u00e9\u20AC\ud83d\ude00\udc00\u0000",
"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"])",
      R"({"a": {"b": {"c": [[[[[[{}]]]]]]}}, "a": []})",
  };
  int index = 0;
  for (const char* seed : seeds) std::ofstream(dir + "/seed-" + std::to_string(index++) + ".json") << seed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string mine = text;
  rapidjson::Document document;
  const bool parsed = qor::types::parseJsonInPlace(mine.data(), mine.size(), document);
  rapidjson::Document copied;
  if (qor::types::parseJson(text, copied) != parsed) __builtin_trap();
  // RapidJSON's parse would end at a NUL; no JSON text holds one.
  if (text.find('\0') != std::string::npos) {
    if (parsed) __builtin_trap();
    return 0;
  }
  // The texts RapidJSON accepts are those its reader accepts with numbers
  // kept as text, which never runs its conversion.
  std::string asText = text;
  rapidjson::Document numbersAsText;
  numbersAsText.ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(asText.data());
  const bool accepted = !numbersAsText.HasParseError();
  if (parsed != accepted) __builtin_trap();
  // The comparisons walk the trees on the call stack.
  if (!accepted || text.size() > kCompareLimit) return 0;
  if (!matchesText(document, numbersAsText) || !qor::types::sameJsonTree(copied, document)) __builtin_trap();
  checkLimits(text, document);
  if (!tame(numbersAsText)) return 0;
  // Where RapidJSON's own conversion gives every number right, its tree is
  // the same to the bit.
  std::string kept = text;
  rapidjson::Document reference;
  reference.ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(kept.data());
  if (reference.HasParseError()) __builtin_trap();
  if (!qor::types::sameJsonTree(document, reference)) __builtin_trap();
  if (written(document) != written(reference)) __builtin_trap();
  return 0;
}
