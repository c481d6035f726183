// Paragraph formatting and decoration lines of a text block: alignment, list
// style and level, line height, the paragraphs of a range, and underline,
// strikethrough and overline with their style.
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/text_types.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

using qor::text::TextDecorationConfig;

// Codes without a case, such as 0 and 3, read as "Left". A new alignment in the engine would also
// be reported as "Left" until it gets a case here. The names are string literals, so the returned
// pointer stays valid.
const char* alignmentName(qor::types::HorizontalTextAlignment alignment) {
  switch (static_cast<std::uint8_t>(alignment)) {
    case 1:
      return "Right";
    case 2:
      return "Center";
    case 4:
      return "Auto";
    default:
      return "Left";
  }
}

// As with alignments, a code that has no case falls back to the default, here "None", without an
// error.
const char* listStyleName(qor::text::ListStyle style) {
  switch (static_cast<std::uint8_t>(style)) {
    case 1:
      return "Unordered";
    case 2:
      return "Ordered";
    default:
      return "None";
  }
}

Napi::Object decorationToNapiValue(Napi::Env env, const TextDecorationConfig& config) {
  Napi::Object out = Napi::Object::New(env);
  std::vector<const char*> lines;
  // Each line is one bit of the mask, so several can apply at once: 5 is 4 + 1 and gives
  // ["Underline", "Overline"]. The order follows these tests, not the order in which a script
  // listed the names.
  if ((config.lines & 1) != 0) lines.push_back("Underline");
  if ((config.lines & 2) != 0) lines.push_back("Strikethrough");
  if ((config.lines & 4) != 0) lines.push_back("Overline");
  // A mask with none of the three bits becomes ["None"], so the script does not receive an empty
  // array.
  if (lines.empty()) lines.push_back("None");
  Napi::Array array = newNapiArray(env, lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) array.Set(static_cast<std::uint32_t>(i), lines[i]);
  out.Set("lines", array);
  out.Set("style", textDecorationStyleToString(config.style));
  // The key is left out when no underline colour is set. An object without it leaves the field at
  // its default when napiValueToDecoration reads it back.
  if (config.underlineColor) out.Set("underlineColor", colorToNapiValue(env, *config.underlineColor));
  out.Set("underlineThickness", Napi::Number::New(env, static_cast<double>(config.underlineThickness)));
  out.Set("underlineOffset", Napi::Number::New(env, static_cast<double>(config.underlineOffset)));
  out.Set("skipInk", Napi::Boolean::New(env, config.skipInk));
  return out;
}

// Keys of another type than expected keep their defaults; an unknown name
// of a line or a style is refused.
TextDecorationConfig napiValueToDecoration(Napi::Env env, const Napi::Object& object) {
  // Reading starts from the struct's defaults, not from the block's present decoration. A key the
  // script leaves out is therefore set to its default, not kept as it was. To change one property,
  // a script must send the others along.
  TextDecorationConfig config;
  if (object.Has("lines")) {
    const Napi::Value value = object.Get("lines");
    if (value.IsArray()) {
      const auto lines = value.As<Napi::Array>();
      for (std::uint32_t i = 0; i < lines.Length(); ++i) {
        const Napi::Value entry = lines.Get(i);
        // An entry that is not a string is skipped and the loop goes on, so the names after it
        // still count.
        if (!entry.IsString()) continue;
        const auto line =
            static_cast<std::uint8_t>(textDecorationLineFromString(env, entry.As<Napi::String>().Utf8Value()));
        // A name with code 0 wins over the rest: it clears what was gathered and ends the loop.
        // Codes 1, 0, 4 give 0, whereas 1, 4 give 5. Names after it are not converted, so an
        // unknown one there is not refused.
        if (line == 0) {
          config.lines = 0;
          break;
        }
        // Combining with OR makes repeated names harmless: 1 and 1 stay 1. The bits are added to
        // the default mask, which an empty array leaves as it is.
        config.lines |= line;
      }
    }
  }
  if (object.Has("style")) {
    const Napi::Value value = object.Get("style");
    if (value.IsString()) {
      config.style =
          static_cast<std::uint8_t>(textDecorationStyleFromString(env, value.As<Napi::String>().Utf8Value()));
    }
  }
  if (object.Has("underlineColor")) {
    const Napi::Value value = object.Get("underlineColor");
    // Functions are objects in JavaScript and may carry the colour's properties, so they are let
    // through. null passes neither test and leaves the default in place.
    if (value.IsObject() || value.IsFunction()) config.underlineColor = napiValueToColor(env, value.As<Napi::Object>());
  }
  if (object.Has("underlineThickness")) {
    const Napi::Value value = object.Get("underlineThickness");
    // The type is tested before the conversion, so a string such as "2" is ignored rather than
    // parsed.
    if (value.IsNumber()) config.underlineThickness = toFloat(value, "underlineThickness");
  }
  if (object.Has("underlineOffset")) {
    const Napi::Value value = object.Get("underlineOffset");
    if (value.IsNumber()) config.underlineOffset = toFloat(value, "underlineOffset");
  }
  if (object.Has("skipInk")) {
    const Napi::Value value = object.Get("skipInk");
    if (value.IsBoolean()) config.skipInk = value.As<Napi::Boolean>().Value();
  }
  return config;
}

// The common body of the three toggles, which differ in the line they pass. It calls a free
// function of the engine's namespace instead of a method of api. With no new value among the
// arguments, the range sits at 1 and 2.
Napi::Value toggleLine(qor::QOR& api, const Napi::CallbackInfo& info, qor::text::TextDecorationLine line) {
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), qor::toggleTextDecorationLine(api, block, line, optionalIndex(info, 1),
                                                                   optionalIndex(info, 2)));
}

}  // namespace

Napi::Value EngineWrapper::GetTextHorizontalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto alignment =
      unwrapOrThrow(info.Env(), api.getTextHorizontalAlignment(toBlock(info[0]), optionalIndex(info, 1)));
  // An empty optional is not an error: it means the engine has no alignment to report for this
  // query, and the script sees undefined. GetTextEffectiveHorizontalAlignment has no such case and
  // returns a name whenever it succeeds.
  if (!alignment) return info.Env().Undefined();
  return Napi::String::New(info.Env(), alignmentName(*alignment));
}

Napi::Value EngineWrapper::SetTextHorizontalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const Block block = toBlock(info[0]);
  std::optional<qor::types::HorizontalTextAlignment> alignment;
  // Just the block is required. Any second argument that is not a string leaves the optional
  // empty, so the undefined from the getter can be passed back. The paragraph index stays at
  // argument 2 even then: (7, null, 3) addresses paragraph 3.
  if (hasArgument(info, 1, Arg::String)) {
    alignment = static_cast<qor::types::HorizontalTextAlignment>(
        horizontalTextAlignmentFromString(info.Env(), toString(info[1])));
  }
  return undefinedResult(info.Env(), api.setTextHorizontalAlignment(block, alignment, optionalIndex(info, 2)));
}

Napi::Value EngineWrapper::GetTextEffectiveHorizontalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // Takes no paragraph index, unlike GetTextHorizontalAlignment, and uses the same name table, so
  // the two getters' strings can be compared directly.
  return Napi::String::New(info.Env(),
                           alignmentName(unwrapOrThrow(info.Env(), api.getTextEffectiveHorizontalAlignment(block))));
}

Napi::Value EngineWrapper::GetTextDecorations(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto decorations = unwrapOrThrow(
      info.Env(), api.getTextDecorations(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  Napi::Array out = newNapiArray(info.Env(), decorations.size());
  for (std::size_t i = 0; i < decorations.size(); ++i) {
    // One object is built for each configuration the engine returns, in the engine's order.
    out.Set(static_cast<std::uint32_t>(i), decorationToNapiValue(info.Env(), decorations[i]));
  }
  return out;
}

Napi::Value EngineWrapper::SetTextDecoration(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and decoration config expected");
  const Block block = toBlock(info[0]);
  // The whole object is read before the engine is called, so an unknown line or style name stops
  // the call with the block's decoration unchanged.
  const TextDecorationConfig config = napiValueToDecoration(info.Env(), info[1].As<Napi::Object>());
  return undefinedResult(info.Env(),
                         api.setTextDecoration(block, config, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::ToggleTextDecorationUnderline(const Napi::CallbackInfo& info) {
  // engineOrThrow is evaluated before toggleLine's body, so the engine check still comes ahead of
  // the argument check, as in the methods that do both themselves.
  return toggleLine(engineOrThrow(info.Env()), info, qor::text::TextDecorationLine::Underline);
}
Napi::Value EngineWrapper::ToggleTextDecorationStrikethrough(const Napi::CallbackInfo& info) {
  return toggleLine(engineOrThrow(info.Env()), info, qor::text::TextDecorationLine::Strikethrough);
}
Napi::Value EngineWrapper::ToggleTextDecorationOverline(const Napi::CallbackInfo& info) {
  return toggleLine(engineOrThrow(info.Env()), info, qor::text::TextDecorationLine::Overline);
}

Napi::Value EngineWrapper::GetTextListStyle(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "block, paragraphIndex expected");
  const Block block = toBlock(info[0]);
  // The paragraph index is required here, whereas the setter treats it as optional.
  return Napi::String::New(
      info.Env(), listStyleName(unwrapOrThrow(info.Env(), api.getTextListStyle(block, toInt32(info[1], "paragraph")))));
}

Napi::Value EngineWrapper::SetTextListStyle(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "block, listStyleString expected; paragraphIndex and listLevel are optional");
  const Block block = toBlock(info[0]);
  const std::string name = toString(info[1]);
  const std::int32_t paragraph = optionalIndex(info, 2);
  // An absent level differs from level 0: (7, "Ordered", 2) passes an empty optional, while (7,
  // "Ordered", 2, 0) passes 0. A level that is not a number counts as absent.
  std::optional<std::int32_t> level;
  if (hasArgument(info, 3, Arg::Number)) level = toInt32(info[3], "listLevel");
  // The style name is converted last, after the paragraph and the level have been read. Bad input
  // in those arguments is therefore met before an unknown style name.
  return undefinedResult(
      info.Env(), api.setTextListStyle(block, static_cast<qor::text::ListStyle>(listStyleFromString(info.Env(), name)),
                                       paragraph, level));
}

Napi::Value EngineWrapper::GetTextListLevel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "block, paragraphIndex expected");
  const Block block = toBlock(info[0]);
  return Napi::Number::New(info.Env(),
                           unwrapOrThrow(info.Env(), api.getTextListLevel(block, toInt32(info[1], "paragraph"))));
}

Napi::Value EngineWrapper::SetTextListLevel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "block, listLevel expected; paragraphIndex is optional");
  const Block block = toBlock(info[0]);
  // The level comes before the paragraph here, at arguments 1 and 2. SetTextListStyle has them the
  // other way round, with the paragraph at 2 and the level at 3, so calls cannot be copied from
  // one to the other.
  const std::int32_t level = toInt32(info[1], "listLevel");
  return undefinedResult(info.Env(), api.setTextListLevel(block, level, optionalIndex(info, 2)));
}

Napi::Value EngineWrapper::GetTextLineHeight(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "block, paragraphIndex expected");
  const Block block = toBlock(info[0]);
  // The index is converted but not checked against the number of paragraphs; that answer comes
  // from the engine's result.
  return numberResult(info.Env(), api.getTextLineHeight(block, toInt32(info[1], "paragraph")));
}

Napi::Value EngineWrapper::SetTextLineHeight(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number},
                 "block expected; lineHeight may be number or null/undefined; paragraphIndex is optional");
  const Block block = toBlock(info[0]);
  std::optional<float> height;
  // null, undefined and other values that are not numbers leave the height empty, which is
  // distinct from a height of 0. NaN and the infinities are numbers in JavaScript, so they do
  // reach toFloat, where the policy given here applies.
  if (hasArgument(info, 1, Arg::Number)) height = toFloat(info[1], "text/lineHeight", NonFinite::NegativeInfinityToEngine);
  return undefinedResult(info.Env(), api.setTextLineHeight(block, height, optionalIndex(info, 2)));
}

Napi::Value EngineWrapper::GetTextParagraphIndices(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  // The range bounds are optional, but the block is not. The numbers returned are the paragraph
  // indices that the list style, list level and line height methods take.
  const auto indices = unwrapOrThrow(
      info.Env(), api.getTextParagraphIndices(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  Napi::Array out = newNapiArray(info.Env(), indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out.Set(static_cast<std::uint32_t>(i), Napi::Number::New(info.Env(), indices[i]));
  return out;
}

}  // namespace dravik_native
