/*
 * Loads shader sources by name, joins in the sources they include, and parses the whole into a
 * runtime effect. A lookup goes to the cache first; on a miss the name is mapped to a location,
 * the loader fetches the text, and includes are loaded recursively and placed ahead of it. Only
 * effects that parse are cached, so a failed name is loaded again on the next call.
 */
#include "engine/gfx/effects/shader_library.h"

#include <cctype>

namespace qor::gfx {

namespace {

constexpr std::string_view kNamePrefix = "//velmar.dravik/shader/";
constexpr std::string_view kLocationPrefix = "bundle://velmar.dravik/shaders/";
constexpr std::string_view kIncludeMarker = "// #include ";
constexpr std::string_view kConstants = "//velmar.dravik/shader/common/qor_constants";
constexpr std::string_view kHueConstants = "//velmar.dravik/shader/common/qor_hue_constants";

// The prefix matches with '.' standing for any character, as the pattern
// reads as a regular expression.
bool prefixAt(const std::string& s, std::size_t at) {
  // Needs `at` to be no greater than the size, or the unsigned subtraction would wrap;
  // sourceLocation's loop ensures it.
  if (s.size() - at < kNamePrefix.size()) return false;
  for (std::size_t i = 0; i < kNamePrefix.size(); ++i) {
    if (kNamePrefix[i] != '.' && s[at + i] != kNamePrefix[i]) return false;
  }
  return true;
}

bool includeChar(char c) { return c == '/' || c == '.' || c == '_' || std::isalnum(static_cast<unsigned char>(c)); }

}  // namespace

ShaderLibrary::ShaderLibrary(SourceLoader loader, Logger logger)
    : loader_(std::move(loader)), logger_(std::move(logger)) {
  cache_.max_load_factor(1.0f);
}

// Replaces the prefix wherever it occurs, not just at the start, and copies other characters as
// they are: "a/b" becomes "a/b.sksl".
std::string ShaderLibrary::sourceLocation(const std::string& name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    if (prefixAt(name, i)) {
      out += kLocationPrefix;
      i += kNamePrefix.size();
    } else {
      out += name[i++];
    }
  }
  return out + ".sksl";
}

std::optional<std::string> ShaderLibrary::loadShaderSource(const std::string& name, std::set<std::string>& included) {
  // The name is recorded before loading, so a cycle of includes ends here. A repeated include adds
  // no text: if two includes share a third, its source appears once.
  if (!included.insert(name).second) return std::string();
  auto text = loader_ ? loader_(sourceLocation(name)) : std::nullopt;
  if (!text) return std::nullopt;
  std::string prefix;
  std::size_t pos = 0;
  while ((pos = text->find(kIncludeMarker, pos)) != std::string::npos) {
    std::size_t end = pos + kIncludeMarker.size();
    while (end < text->size() && includeChar((*text)[end])) ++end;
    const std::size_t nameStart = pos + kIncludeMarker.size();
    // Not an include line: an empty path, or no line feed right after it.
    if (end == nameStart || end >= text->size() || (*text)[end] != '\n') {
      pos = nameStart;
      continue;
    }
    const std::string includeName = text->substr(nameStart, end - nameStart);
    auto includedText = loadShaderSource(includeName, included);
    if (!includedText) {
      const bool common = includeName == kConstants || includeName == kHueConstants;
      // Each level of nesting logs its own include, so one missing source can give several
      // messages. A failure of the outermost name is not logged here.
      if (logger_) logger_(common ? 2 : 0, "shader not loaded: " + includeName);
      return std::nullopt;
    }
    prefix += *includedText;
    prefix += '\n';
    pos = end + 1;
  }
  if (prefix.empty()) return text;
  // The include lines stay in the text as comments. Included text shifts what follows, so line
  // numbers in parse errors refer to the joined source.
  return prefix + "\n" + *text;
}

std::optional<std::shared_ptr<const RuntimeEffect>> ShaderLibrary::getEffect(const std::string& name) {
  if (const auto it = cache_.find(name); it != cache_.end()) return it->second;
  std::set<std::string> included;
  const auto source = loadShaderSource(name, included);
  if (!source) return std::nullopt;
  auto effect = RuntimeEffect::makeForShader(*source);
  if (!effect) {
    if (logger_) logger_(0, "Failed to compile shader " + name + ".\n" + *source + "\n" + effect.error());
    // A present but null pointer means the source was loaded and did not parse; nullopt means it
    // could not be loaded.
    return std::shared_ptr<const RuntimeEffect>();
  }
  cache_.emplace(name, *effect);
  return *effect;
}

}  // namespace qor::gfx
