/*
 * Converts the document's value types (colours, vectors, sources, strokes, gradients, fills, scope
 * flags) to and from JSON through cereal archives. cereal calls the save and load overloads, which
 * nest: a stroke reads its colour, which in turn reads its components. The loads of the structured
 * values work on a copy and assign it at the end, so an exception part way leaves the caller's
 * value as it was. Versioned forms read "version" first and branch on it to accept older layouts,
 * while the writers here produce one fixed layout each. Failures travel as exceptions until
 * catchJsonFormErrors, used by writeJsonObject and readJsonObject, turns them into a Result.
 */
#include "engine/types/json_forms.h"

#include <cereal/archives/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <sstream>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/types/appearance.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"
#include "engine/types/scopes.h"
#include "engine/types/spot_color_name.h"

namespace qor::types {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;

// The field readers and writers are the shared ones; the wrappers below
// keep this file's out-parameter style.
using jsonfields::failOutOfRange;
using jsonfields::guardKind;
using jsonfields::readNode;
using jsonfields::readObject;
using jsonfields::readVersion;
using jsonfields::writeArray;
using jsonfields::writeBool;
using jsonfields::writeFloat;
using jsonfields::writeString;
using jsonfields::writeUint;
using jsonfields::writeVersion;

// Needed for array elements, which are written without a name and so don't pass through
// writeFloat, where named members get the same check. The caller supplies the array's name as
// `member`, so the error can still say where the value was.
void checkFinite(float value, std::string_view member) {
  if (!std::isfinite(value)) {
    throw JsonFormError(
        makeError(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}, {"member", std::string(member)}}));
  }
}

// Widens to 32 bits, so an enumeration with an 8-bit underlying type is written as a number and
// not as a character.
template <typename E>
void writeEnum(Out& archive, const char* name, E value) {
  writeUint(archive, name, static_cast<std::uint32_t>(value));
}

void readFloat(In& archive, jsonfields::MemberName name, float& value) { value = jsonfields::readFloat(archive, name); }

// The next element of the current array, read positionally.
float readFloatElement(In& archive, const char* member) {
  // Read as a double first, so that a number too large for a float is still seen with its real
  // size. 1e39 is a valid double but lies above the float maximum of about 3.4e38, so it fails
  // here instead of becoming infinity.
  double wide = 0.0;
  guardKind(member, [&] { archive(wide); });
  // Written as a negated `<=` so that NaN fails too: each comparison with NaN is false, and a
  // plain `>` would let it through.
  if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) failOutOfRange(member);
  return static_cast<float>(wide);
}

void readBool(In& archive, jsonfields::MemberName name, bool& value) { value = jsonfields::readBool(archive, name); }

void readString(In& archive, jsonfields::MemberName name, std::string& value) {
  value = jsonfields::readString(archive, name);
}

void readUint(In& archive, jsonfields::MemberName name, std::uint32_t& value) {
  value = jsonfields::readUint(archive, name);
}

// One permitted value of an enumeration: the number stored in the document and the label shown for
// it in the error message.
struct EnumValue {
  std::uint32_t number;
  const char* name;
};

// These numbers are what documents store. A colour space missing from this table is refused by the
// checked readEnum, so a new one must be added here before it can be loaded.
constexpr EnumValue kColorSpaceValues[] = {{0, "sRGB"}, {1, "CMYK"}, {2, "SpotColor"}};

// Reads an enumeration number as the forms keep it: any number that fits the
// enumeration's width, also one that names no value (a stroke's style,
// position, corner or cap from a later version of the engine); the code that
// draws treats such a value as the default. A number beyond the width is out
// of range.
template <typename E>
void readEnum(In& archive, jsonfields::MemberName name, E& value) {
  using Number = std::underlying_type_t<E>;
  // The number is read as unsigned 32-bit and compared with the underlying type's maximum. A
  // signed underlying type would mix signs in that comparison.
  static_assert(std::is_unsigned_v<Number>);
  std::uint32_t number = 0;
  readUint(archive, name, number);
  // For an 8-bit enumeration 255 is kept, even if it names no value, and 256 fails. Without the
  // check the cast below would wrap 256 to 0 and silently turn it into a different, valid value.
  if (number > std::numeric_limits<Number>::max()) jsonfields::failOutOfRange(name.text);
  value = static_cast<E>(static_cast<Number>(number));
}

// Reads a colour space, which says what the colour's numbers mean: one that
// names no space fails instead of producing a colour no code can show.
template <typename E>
void readEnum(In& archive, jsonfields::MemberName name, E& value, std::span<const EnumValue> values) {
  std::uint32_t number = 0;
  readUint(archive, name, number);
  // `value` is written only on a match, so a refused number leaves it alone.
  for (const auto& entry : values) {
    if (entry.number == number) {
      value = static_cast<E>(number);
      return;
    }
  }
  // Builds the list for the message. For the colour spaces it reads "[0 (sRGB), 1 (CMYK), 2
  // (SpotColor)]"; the size test below is true once something follows the opening bracket, which
  // keeps a comma from preceding the first entry.
  std::string valid = "[";
  for (const auto& entry : values) {
    if (valid.size() > 1) valid += ", ";
    valid += fmt::format("{} ({})", entry.number, entry.name);
  }
  valid += "]";
  throw JsonFormError(makeError(
      ErrorId::UTILS_ENUM_VALUE_INVALID,
      {{"validValues", valid}, {"member", std::string(name.text)}, {"value", std::int64_t{number}}}));
}

// Enters the named array; `body` receives its length.
template <typename F>
void readArray(In& archive, jsonfields::MemberName name, F&& body) {
  // The length is taken after the node is entered, because loadArraySize measures the array the
  // archive is currently in. Unlike jsonfields::readArray, which calls back for each element, this
  // calls `body` once, so the body can size its container and must then read the elements itself,
  // in order.
  readNode(archive, name, [&] { body(jsonfields::loadArraySize(archive, name.text)); });
}

// ---------------------------------------------------------------------------
// Scope flags, in memory order, with the first version whose documents carry
// them individually (0: every version).

struct ScopeFlag {
  jsonfields::MemberName key;
  // Returns a reference into the record it is given, so one table serves both directions: the
  // writer reads through it and the reader assigns through it. The lambdas capture nothing, which
  // is what lets them convert to a plain function pointer in a constexpr table.
  bool& (*flag)(Scopes&);
  // Compared with the document's version on reading. With 4, as for "fill/changeType", a version 3
  // document is not asked for the key and the flag keeps the value it had. The writer ignores this
  // field and writes every entry.
  int sinceVersion;
};

// clang-format off
constexpr ScopeFlag kScopeFlags[] = {
    {"text/edit", [](Scopes& s) -> bool& { return s.text.edit; }, 3},
    {"text/character", [](Scopes& s) -> bool& { return s.text.character; }, 3},
    {"fill/change", [](Scopes& s) -> bool& { return s.fill.change; }, 3},
    {"fill/changeType", [](Scopes& s) -> bool& { return s.fill.changeType; }, 4},
    {"stroke/change", [](Scopes& s) -> bool& { return s.stroke.change; }, 3},
    {"shape/change", [](Scopes& s) -> bool& { return s.shape.change; }, 3},
    {"layer/move", [](Scopes& s) -> bool& { return s.layer.move; }, 3},
    {"layer/resize", [](Scopes& s) -> bool& { return s.layer.resize; }, 3},
    {"layer/rotate", [](Scopes& s) -> bool& { return s.layer.rotate; }, 3},
    {"layer/flip", [](Scopes& s) -> bool& { return s.layer.flip; }, 3},
    {"layer/crop", [](Scopes& s) -> bool& { return s.layer.crop; }, 3},
    {"layer/opacity", [](Scopes& s) -> bool& { return s.layer.opacity; }, 3},
    {"layer/blendMode", [](Scopes& s) -> bool& { return s.layer.blendMode; }, 3},
    {"layer/visibility", [](Scopes& s) -> bool& { return s.layer.visibility; }, 3},
    {"layer/clipping", [](Scopes& s) -> bool& { return s.layer.clipping; }, 3},
    {"appearance/adjustments", [](Scopes& s) -> bool& { return s.appearance.adjustments; }, 3},
    {"appearance/filter", [](Scopes& s) -> bool& { return s.appearance.filter; }, 3},
    {"appearance/effect", [](Scopes& s) -> bool& { return s.appearance.effect; }, 3},
    {"appearance/blur", [](Scopes& s) -> bool& { return s.appearance.blur; }, 3},
    {"appearance/shadow", [](Scopes& s) -> bool& { return s.appearance.shadow; }, 3},
    {"appearance/animation", [](Scopes& s) -> bool& { return s.appearance.animation; }, 5},
    {"lifecycle/destroy", [](Scopes& s) -> bool& { return s.lifecycle.destroy; }, 0},
    {"lifecycle/duplicate", [](Scopes& s) -> bool& { return s.lifecycle.duplicate; }, 0},
    {"editor/inspect", [](Scopes& s) -> bool& { return s.editor.inspect; }, 0},
    {"editor/present", [](Scopes& s) -> bool& { return s.editor.present; }, 0},
    {"editor/managePages", [](Scopes& s) -> bool& { return s.editor.managePages; }, 0},
    {"editor/select", [](Scopes& s) -> bool& { return s.editor.select; }, 0},
    {"editor/zoom", [](Scopes& s) -> bool& { return s.editor.zoom; }, 0},
};
// clang-format on

}  // namespace

// ---------------------------------------------------------------------------
// Error handling

JsonFormError::JsonFormError(Error error) : std::runtime_error(error.getMessageText()), error_(std::move(error)) {}

// JsonFormError derives from std::runtime_error, so its handler has to stay ahead of the
// std::exception one. In the other order its structured error, with its own id and parameters,
// would be flattened into a generic message string.
Result<void> catchJsonFormErrors(const std::function<void()>& body) {
  try {
    body();
    return {};
  } catch (const JsonFormError& failure) {
    return failure.error();
  } catch (const std::exception& failure) {
    return makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string(failure.what())}});
  } catch (...) {
    return makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string("Unknown JSON failure")}});
  }
}

Result<std::string> writeJsonObject(const std::function<void(Out&)>& write) {
  std::ostringstream stream;
  QOR_TRY_VOID(catchJsonFormErrors([&] {
    // The archive must be destroyed before the stream is read, because cereal writes the closing
    // bracket of the root in the archive's destructor. Being local to the lambda, it is gone by
    // the time stream.str() runs.
    Out archive(stream, Out::Options::NoIndent());
    write(archive);
  }));
  return stream.str();
}

// Parses the text twice: once with RapidJSON directly, to report syntax errors with their offset,
// then through the archive that `read` uses. The first document lives in its own block, so its
// memory is released before the second parse begins.
Result<void> readJsonObject(std::string_view text, const std::function<void(In&)>& read) {
  {
    // Checked up front for a precise message; the archive parses again.
    rapidjson::Document document;
    // The iterative parser keeps its state on a heap stack instead of recursing, so deeply nested
    // text doesn't use up the call stack in this pass.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (document.HasParseError()) {
      return makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR,
                       {{"message", fmt::format("JSON parse error at offset {}: {}", document.GetErrorOffset(),
                                                rapidjson::GetParseError_En(document.GetParseError()))}});
    }
    // A bare scalar such as 42 is valid JSON and passes the parse check, but the archive walks the
    // members or elements of the root and has none to walk there.
    if (!document.IsObject() && !document.IsArray()) {
      return makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR,
                       {{"message", std::string("JSON document is neither an object nor an array")}});
    }
  }
  return catchJsonFormErrors([&] {
    std::istringstream stream{std::string(text)};
    In archive(stream);
    read(archive);
  });
}

// ---------------------------------------------------------------------------
// Colours

void save(Out& archive, const Color& value) {
  // Exactly one of "spotColorName" and "components" is written, depending on the colour space, and
  // load makes the same choice. A change to the members or their meaning needs a higher number
  // here and a branch in load.
  writeVersion(archive, 5);
  writeEnum(archive, "colorSpace", value.colorSpace);
  writeFloat(archive, "tint", value.tint);
  writeString(archive, "externalReference", value.externalReference);
  if (value.colorSpace == ColorSpace::SpotColor) {
    writeString(archive, "spotColorName", value.spotColorName);
  } else {
    archive(cereal::make_nvp("components", value.components));
  }
}

// Layouts by version: up to 2, components are a plain array of four numbers; from 3, an object
// with named members; from 5, "tint" and "externalReference" are present for each colour space. A
// spot colour before 5 stores its tint under "a" up to version 3 and under "tint" in version 4.
void load(In& archive, Color& value) {
  Color next = value;
  const int version = readVersion(archive);
  // Has to come before the rest, because the colour space decides which members the document is
  // expected to have. Asking for the wrong one would fail with the archive's missing key
  // exception.
  readEnum(archive, "colorSpace", next.colorSpace, kColorSpaceValues);
  const bool spot = next.colorSpace == ColorSpace::SpotColor;
  // A spot colour has no components of its own and another colour no spot
  // colour name (neither is written): it reads as one that is set, never
  // with those of the colour it replaces.
  if (spot) {
    next.components = {};
  } else {
    next.spotColorName.clear();
  }
  if (version >= 5) {
    // In the order the writer writes them.
    readFloat(archive, "tint", next.tint);
    readString(archive, "externalReference", next.externalReference);
    if (spot) {
      next.spotColorName = readSpotColorName(archive, "spotColorName");
    } else {
      readObject(archive, "components", next.components);
    }
  } else if (spot) {
    next.spotColorName = readSpotColorName(archive, "spotColorName");
    // Version 3 looks up "a" and version 4 looks up "tint"; both land in the same field.
    readFloat(archive, version <= 3 ? "a" : "tint", next.tint);
  } else if (version <= 2) {
    // The old array form, such as [0.1, 0.2, 0.3, 1], is read by position, so the order of these
    // four reads is the format: x, y, z, w. Fewer than four elements is a failure.
    readNode(archive, "components", [&] {
      next.components.x = readFloatElement(archive, "components");
      next.components.y = readFloatElement(archive, "components");
      next.components.z = readFloatElement(archive, "components");
      next.components.w = readFloatElement(archive, "components");
    });
  } else {
    readObject(archive, "components", next.components);
  }
  value = std::move(next);
}

void save(Out& archive, const RGBColor& value) {
  writeVersion(archive, 1);
  writeFloat(archive, "r", value.r);
  writeFloat(archive, "g", value.g);
  writeFloat(archive, "b", value.b);
}

void load(In& archive, RGBColor& value) {
  RGBColor next = value;
  // The result isn't used, since there is a single layout, but the call still makes a document
  // without a valid "version" fail. The vector, size and shadow readers do the same.
  readVersion(archive);
  readFloat(archive, "r", next.r);
  readFloat(archive, "g", next.g);
  readFloat(archive, "b", next.b);
  value = next;
}

void save(Out& archive, const CMYKColor& value) {
  writeVersion(archive, 1);
  writeFloat(archive, "c", value.c);
  writeFloat(archive, "m", value.m);
  writeFloat(archive, "y", value.y);
  writeFloat(archive, "k", value.k);
}

void load(In& archive, CMYKColor& value) {
  CMYKColor next = value;
  readVersion(archive);
  readFloat(archive, "c", next.c);
  readFloat(archive, "m", next.m);
  readFloat(archive, "y", next.y);
  readFloat(archive, "k", next.k);
  value = next;
}

// ---------------------------------------------------------------------------
// Vectors and sizes

void save(Out& archive, const Point2& value) {
  writeVersion(archive, 1);
  writeFloat(archive, "x", value.x);
  writeFloat(archive, "y", value.y);
}

void load(In& archive, Point2& value) {
  Point2 next = value;
  readVersion(archive);
  readFloat(archive, "x", next.x);
  readFloat(archive, "y", next.y);
  // Assigned only once both members are read. If "x" is present and "y" is missing, the exception
  // leaves `value` with both its old coordinates, not with a mix of old and new.
  value = next;
}

void save(Out& archive, const Size2& value) {
  writeVersion(archive, 1);
  writeFloat(archive, "width", value.width);
  writeFloat(archive, "height", value.height);
}

void load(In& archive, Size2& value) {
  Size2 next = value;
  readVersion(archive);
  readFloat(archive, "width", next.width);
  readFloat(archive, "height", next.height);
  value = next;
}

// Calls save directly instead of passing the vector to the archive, so "version", "x" and "y" go
// into the object that is already open. archive(value) would open a nested object for them.
void serializeVec2(Out& archive, const glm::vec2& value) { cereal::save(archive, value); }

// ---------------------------------------------------------------------------
// Sources

void save(Out& archive, const Source& value) {
  // Sources and source sets carry no version number, so load has nothing to branch on and requires
  // all three members.
  writeString(archive, "uri", value.uri);
  writeUint(archive, "width", value.width);
  writeUint(archive, "height", value.height);
}

void load(In& archive, Source& value) {
  Source next = value;
  readString(archive, "uri", next.uri);
  readUint(archive, "width", next.width);
  readUint(archive, "height", next.height);
  value = std::move(next);
}

void save(Out& archive, const SourceSet& value) {
  // In cereal's JSON archive the size tag writes no number; it marks the current node as an array.
  // Without it the sources would be written as members of an object with generated names.
  archive(cereal::make_size_tag(static_cast<cereal::size_type>(value.size())));
  for (const auto& source : value) archive(source);
}

void load(In& archive, SourceSet& value) {
  cereal::size_type size = 0;
  guardKind("source set", [&] { archive.loadSize(size); });
  SourceSet next;
  for (cereal::size_type i = 0; i < size; ++i) {
    // A fresh Source for each element, so nothing carries over from the one before. The set is
    // built aside in `next` and replaces the old one as a whole; a failing element leaves `value`
    // complete.
    Source source;
    guardKind("source set element", [&] { archive(source); });
    next.insert(std::move(source));
  }
  value = std::move(next);
}

// ---------------------------------------------------------------------------
// Drop shadow and stroke

void save(Out& archive, const DropShadow& value) {
  writeVersion(archive, 1);
  writeBool(archive, "enabled", value.enabled);
  archive(cereal::make_nvp("color", value.color));
  writeFloat(archive, "xOffset", value.xOffset);
  writeFloat(archive, "yOffset", value.yOffset);
  writeFloat(archive, "xBlurRadius", value.xBlurRadius);
  writeFloat(archive, "yBlurRadius", value.yBlurRadius);
  writeBool(archive, "clip", value.clip);
}

void load(In& archive, DropShadow& value) {
  DropShadow next = value;
  readVersion(archive);
  readBool(archive, "enabled", next.enabled);
  readObject(archive, "color", next.color);
  readFloat(archive, "xOffset", next.xOffset);
  readFloat(archive, "yOffset", next.yOffset);
  readFloat(archive, "xBlurRadius", next.xBlurRadius);
  readFloat(archive, "yBlurRadius", next.yBlurRadius);
  readBool(archive, "clip", next.clip);
  value = std::move(next);
}

void save(Out& archive, const Stroke& value) {
  writeVersion(archive, 4);
  archive(cereal::make_nvp("color", value.color));
  writeFloat(archive, "width", value.width);
  writeEnum(archive, "style", value.style);
  writeEnum(archive, "position", value.position);
  writeEnum(archive, "cornerGeometry", value.cornerGeometry);
  writeBool(archive, "enabled", value.enabled);
  writeEnum(archive, "cap", value.cap);
  // All lengths are checked before the array is opened, so a value that is not finite throws
  // before anything of "dashArray" has been written, and not between startNode and finishNode.
  for (float length : value.dashArray) checkFinite(length, "dashArray");
  writeArray(archive, "dashArray", [&] {
    for (float length : value.dashArray) {
      double wide = length;
      archive(wide);
    }
  });
  writeFloat(archive, "dashOffset", value.dashOffset);
  writeEnum(archive, "startCap", value.startCap);
  writeEnum(archive, "endCap", value.endCap);
  writeEnum(archive, "dashStartCap", value.dashStartCap);
  writeEnum(archive, "dashEndCap", value.dashEndCap);
}

// The cap and dash members grew with the versions: none up to version 1, then one "cap" with the
// dash array and offset in 2, separate start and end caps in 3, and separate dash caps from 4 on.
// Members an older document lacks are derived from those it has, so the result always has all five
// caps set.
void load(In& archive, Stroke& value) {
  Stroke next = value;
  const int version = readVersion(archive);
  readObject(archive, "color", next.color);
  readFloat(archive, "width", next.width);
  readEnum(archive, "style", next.style);
  readEnum(archive, "position", next.position);
  readEnum(archive, "cornerGeometry", next.cornerGeometry);
  readBool(archive, "enabled", next.enabled);
  if (version <= 1) {
    // In these old documents the style alone implied the caps. A Dotted stroke gets Round for all
    // five caps, while a style outside these three gets Butt.
    const bool round = next.style == StrokeStyle::DashedRound || next.style == StrokeStyle::Dotted ||
                       next.style == StrokeStyle::LongDashedRound;
    const StrokeCap cap = round ? StrokeCap::Round : StrokeCap::Butt;
    next.cap = next.startCap = next.endCap = next.dashStartCap = next.dashEndCap = cap;
    // Cleared because `next` starts as a copy of the caller's stroke. Otherwise an old document
    // would inherit the dashes of the stroke it is loaded over.
    next.dashArray.clear();
    next.dashOffset = 0.0f;
  } else {
    readEnum(archive, "cap", next.cap);
    readArray(archive, "dashArray", [&](std::size_t size) {
      next.dashArray.resize(size);
      for (auto& length : next.dashArray) length = readFloatElement(archive, "dashArray");
    });
    readFloat(archive, "dashOffset", next.dashOffset);
    if (version == 2) {
      // Version 2 has one cap for the whole stroke, so it is copied to both line ends and both
      // dash ends.
      next.startCap = next.endCap = next.dashStartCap = next.dashEndCap = next.cap;
    } else if (version == 3) {
      readEnum(archive, "startCap", next.startCap);
      readEnum(archive, "endCap", next.endCap);
      // Each dash end takes the cap of the line end on its own side: with startCap Round and
      // endCap Butt, dashes begin Round and finish Butt.
      next.dashStartCap = next.startCap;
      next.dashEndCap = next.endCap;
    } else {
      readEnum(archive, "startCap", next.startCap);
      readEnum(archive, "endCap", next.endCap);
      readEnum(archive, "dashStartCap", next.dashStartCap);
      readEnum(archive, "dashEndCap", next.dashEndCap);
    }
  }
  // Runs after the version branches, when the style, width and dash array are final for every
  // layout, and before the result is handed to the caller.
  fillInDashPattern(next);
  value = std::move(next);
}

// ---------------------------------------------------------------------------
// Gradient stops

void save(Out& archive, const GradientColorStop& value) {
  // The document keys are "first" and "second", not the field names: a stop is stored in the form
  // of a pair of position and colour.
  writeFloat(archive, "first", value.stop);
  archive(cereal::make_nvp("second", value.color));
}

void load(In& archive, GradientColorStop& value) {
  GradientColorStop next = value;
  readFloat(archive, "first", next.stop);
  readObject(archive, "second", next.color);
  value = std::move(next);
}

void serializeGradientColorStops(Out& archive, const GradientBase& gradient) {
  writeVersion(archive, 1);
  writeArray(archive, "colorStops", [&] {
    for (const auto& stop : gradient.colorStops) archive(stop);
  });
}

// Reads only "colorStops". The version that serializeGradientColorStops writes must be consumed by
// the caller, as load for GradientBase does, so the two functions are not exact mirrors.
void deserializeGradientColorStops(In& archive, std::vector<GradientColorStop>& stops) {
  std::vector<GradientColorStop> next = stops;
  readArray(archive, "colorStops", [&](std::size_t size) {
    // Sets the count to that of the document, dropping surplus old stops or adding default ones.
    // Those kept are then overwritten in place, since both members of a stop are required.
    next.resize(size);
    for (auto& stop : next) guardKind("colorStops element", [&] { archive(stop); });
  });
  stops = std::move(next);
}

void save(Out& archive, const GradientBase& value) { serializeGradientColorStops(archive, value); }

void load(In& archive, GradientBase& value) {
  readVersion(archive);
  deserializeGradientColorStops(archive, value.colorStops);
}

// ---------------------------------------------------------------------------
// Scope flags

void serializeScopes(Out& archive, const Scopes& scopes) {
  writeVersion(archive, 5);
  Scopes flags = scopes;  // the accessors take a mutable record
  for (const auto& entry : kScopeFlags) writeBool(archive, entry.key.text, entry.flag(flags));
  // Keys that deserializeScopes asks for only in version 1 and 2 documents. The two legacy flags
  // and "design/arrange" are written as false whatever the record holds, whereas the four
  // "design/arrange/..." keys repeat the current layer flags.
  writeBool(archive, "design/style", false);
  writeBool(archive, "content/replace", false);
  writeBool(archive, "design/arrange", false);
  writeBool(archive, "design/arrange/move", scopes.layer.move);
  writeBool(archive, "design/arrange/resize", scopes.layer.resize);
  writeBool(archive, "design/arrange/rotate", scopes.layer.rotate);
  writeBool(archive, "design/arrange/flip", scopes.layer.flip);
}

namespace {

// From version 5 on a scope set holds every flag, in the table's order:
// where the document has them so, they are read as one run.
bool readScopeFlagRun(In& archive, Scopes& scopes) {
  // Expands the table into an array that pairs each key with the address of its flag in `scopes`.
  // The flags are written through those pointers, so the caller passes its working copy and not
  // the live record.
  const auto run = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<jsonfields::BoolInPlace, sizeof...(I)>{
        jsonfields::BoolInPlace{kScopeFlags[I].key, &kScopeFlags[I].flag(scopes)}...};
  }(std::make_index_sequence<std::size(kScopeFlags)>{});
  return jsonfields::readBoolRunInPlace(archive, run);
}

}  // namespace

void deserializeScopes(In& archive, Scopes& scopes) {
  Scopes next = scopes;
  // Keeps the document's own version in the record. It isn't written back: serializeScopes always
  // writes 5.
  next.version = readVersion(archive);
  const int version = next.version;
  // If the run isn't found in table order, the loops below read every flag by name. No
  // sinceVersion in the table is above 5, so together they cover the whole table and overwrite
  // anything the attempt may have set.
  if (version >= 5 && readScopeFlagRun(archive, next)) {
    scopes = next;
    return;
  }
  if (version >= 3) {
    for (const auto& entry : kScopeFlags) {
      // Entries with 0 are left to the last loop, which runs for every version. A version 4
      // document is asked for "fill/changeType" but not for "appearance/animation", which keeps
      // the value it had.
      if (entry.sinceVersion >= 3 && version >= entry.sinceVersion) readBool(archive, entry.key, entry.flag(next));
    }
  }
  if (version == 1) {
    bool arrange = false;
    readBool(archive, "design/arrange", arrange);
    // Version 1 has a single switch for arranging, so move, resize, rotate and flip all take its
    // value, true or false.
    next.layer.move = next.layer.resize = next.layer.rotate = next.layer.flip = arrange;
  }
  if (version == 2) {
    readBool(archive, "design/style", next.legacyDesignStyle);
    readBool(archive, "content/replace", next.legacyContentReplace);
    // The two legacy switches only turn flags on; when one is false, the flags it governs keep the
    // values held before. With style false and replace true, only text.edit, fill.change and
    // layer.crop are set.
    if (next.legacyDesignStyle) {
      next.text.character = true;
      next.fill.change = true;
      next.stroke.change = true;
      next.layer.crop = next.layer.opacity = next.layer.blendMode = next.layer.visibility = next.layer.clipping = true;
      next.appearance.adjustments = next.appearance.filter = next.appearance.effect = true;
      next.appearance.blur = next.appearance.shadow = next.appearance.animation = true;
    }
    if (next.legacyContentReplace) {
      next.text.edit = true;
      next.fill.change = true;
      next.layer.crop = true;
    }
    readBool(archive, "design/arrange/move", next.layer.move);
    readBool(archive, "design/arrange/resize", next.layer.resize);
    readBool(archive, "design/arrange/rotate", next.layer.rotate);
    readBool(archive, "design/arrange/flip", next.layer.flip);
  }
  for (const auto& entry : kScopeFlags) {
    if (entry.sinceVersion == 0) readBool(archive, entry.key, entry.flag(next));
  }
  scopes = next;
}

void save(Out& archive, const Scopes& value) { serializeScopes(archive, value); }

void load(In& archive, Scopes& value) { deserializeScopes(archive, value); }

// ---------------------------------------------------------------------------
// Legacy fill value

namespace {

// The stops of a legacy gradient alternative: its first member, whatever
// its name.
void readLegacyStops(In& archive, GradientBase& gradient) {
  // Taking the gradient as GradientBase selects the base's load, which reads the version and the
  // stops. The read is by position, so it must be the first one inside the gradient's node; the
  // named reads of points and radius come after it.
  guardKind("gradient stops", [&] { archive(gradient); });
}

}  // namespace

// The value is stored as an alternative number and its content, one "data" inside another:
// {"type": ..., "data": {"index": 1, "data": {...}}}. "index" decides which type is built, and
// each case starts from a default object, so nothing of the previous fill's data mixes into the
// new one.
void load(In& archive, FillValue& value) {
  FillValue next = value;
  readVersion(archive);
  readEnum(archive, "type", next.type);
  readNode(archive, "data", [&] {
    std::uint32_t index = 0;
    readUint(archive, "index", index);
    switch (index) {
      case 0: {
        Color color;
        readObject(archive, "data", color);
        next.data = std::move(color);
        break;
      }
      case 1: {
        LinearGradient gradient;
        readNode(archive, "data", [&] {
          readLegacyStops(archive, gradient);
          readObject(archive, "startPoint", gradient.startPoint);
          readObject(archive, "endPoint", gradient.endPoint);
        });
        next.data = std::move(gradient);
        break;
      }
      case 2: {
        RadialGradient gradient;
        readNode(archive, "data", [&] {
          readLegacyStops(archive, gradient);
          readObject(archive, "centerPoint", gradient.centerPoint);
          readFloat(archive, "radius", gradient.radius);
        });
        next.data = std::move(gradient);
        break;
      }
      case 3: {
        ConicalGradient gradient;
        readNode(archive, "data", [&] {
          readLegacyStops(archive, gradient);
          readObject(archive, "centerPoint", gradient.centerPoint);
        });
        next.data = std::move(gradient);
        break;
      }
      default:
        // An unknown alternative reads nothing and keeps the value held.
        break;
    }
  });
  value = std::move(next);
}

void load(In& archive, Fill& value) {
  Fill next = value;
  readVersion(archive);
  readObject(archive, "value", next.value);
  readBool(archive, "enabled", next.enabled);
  value = std::move(next);
}

}  // namespace qor::types

namespace qor::math {

// This object form is what Color writes under "components", so the components carry a version of
// their own inside the colour's.
void save(cereal::JSONOutputArchive& archive, const Vec4<float>& value) {
  using namespace qor::types;
  writeVersion(archive, 1);
  writeFloat(archive, "x", value.x);
  writeFloat(archive, "y", value.y);
  writeFloat(archive, "z", value.z);
  writeFloat(archive, "w", value.w);
}

// Used for colour components from colour version 3 on. The older array form has no member names
// and is read in Color's load instead.
void load(cereal::JSONInputArchive& archive, Vec4<float>& value) {
  using namespace qor::types;
  Vec4<float> next = value;
  readVersion(archive);
  readFloat(archive, "x", next.x);
  readFloat(archive, "y", next.y);
  readFloat(archive, "z", next.z);
  readFloat(archive, "w", next.w);
  value = next;
}

}  // namespace qor::math

namespace cereal {

// Placed in namespace cereal so that argument-dependent lookup finds it through the archive's
// type; glm's own namespace has no such functions. The Vec4 overloads are found the same way
// through qor::math.
void save(JSONOutputArchive& archive, const glm::vec2& value) {
  using namespace qor::types;
  writeVersion(archive, 1);
  writeFloat(archive, "x", value.x);
  writeFloat(archive, "y", value.y);
}

void load(JSONInputArchive& archive, glm::vec2& value) {
  using namespace qor::types;
  glm::vec2 next = value;
  readVersion(archive);
  readFloat(archive, "x", next.x);
  readFloat(archive, "y", next.y);
  value = next;
}

void save(JSONOutputArchive& archive, const glm::vec3& value) {
  using namespace qor::types;
  writeVersion(archive, 1);
  writeFloat(archive, "x", value.x);
  writeFloat(archive, "y", value.y);
  writeFloat(archive, "z", value.z);
}

void load(JSONInputArchive& archive, glm::vec3& value) {
  using namespace qor::types;
  // Starts from the old vector and is assigned last, so a missing "z" doesn't leave `value` with a
  // new x and y.
  glm::vec3 next = value;
  readVersion(archive);
  readFloat(archive, "x", next.x);
  readFloat(archive, "y", next.y);
  readFloat(archive, "z", next.z);
  value = next;
}

}  // namespace cereal
