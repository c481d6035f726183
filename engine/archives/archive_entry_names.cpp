/*
 * Derives an entry name from a URI: the hash of the URI text tells resources apart, and the MIME
 * type supplies the folder and suffix around it. The same text gives the same name each time,
 * while equal file names in different directories get different hashes. The two builders differ in
 * where they look for the extension and in how they ask the resource registry when it says
 * nothing.
 */
#include "engine/archives/archive_entry_names.h"

#include "engine/core/service_registry.h"
#include "engine/resources/resource_registry.h"

namespace qor::scene::archival {

namespace {

std::string lowerCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Changes ASCII letters alone, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// The text after the last "." (the whole text without one).
std::string_view afterLastDot(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  // "a.tar.gz" gives "gz", "a." gives an empty text and "png" gives "png".
  return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

types::MimeType typeOfExtension(std::string_view extension) {
  return types::mimeTypeFromExtension(lowerCased(extension)).value_or(types::MimeType::Unknown);
}

bool hasRow(types::MimeType type) { return types::mimeTypeExtension(type).has_value(); }

std::string nameOf(types::MimeType type, std::uint64_t hash, bool withPrefix) {
  std::string name = withPrefix ? std::string(kSceneRootPrefix) : std::string();
  // Without a table row there is neither folder nor suffix, so the name is the number, after the
  // prefix if asked for.
  if (!hasRow(type)) return name + std::to_string(hash);
  return name + typeFolder(type) + std::to_string(hash) + typeSuffix(type);
}

}  // namespace

std::uint64_t hashUriText(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
    // change the hash between platforms. The multiplication wraps modulo 2^64 by design.
    hash ^= std::uint8_t(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string typeFolder(types::MimeType type) {
  if (!hasRow(type)) return {};
  const std::string text = types::mimeTypeToString(type);
  // "image/png" is cut at the slash to "image" and becomes "images/".
  return text.substr(0, text.find('/')) + "s/";
}

std::string typeSuffix(types::MimeType type) {
  auto extension = types::mimeTypeExtension(type);
  if (!extension) return {};
  // A "*" marks an extension another row claims first; it never goes into
  // an entry name.
  if (!extension->empty() && extension->front() == '*') extension->erase(0, 1);
  return "." + *extension;
}

std::string buildResourceEntryName(core::ServiceRegistry& services, const types::URI& uri, bool withSceneRootPrefix) {
  const std::string_view path = uri.getPath();
  const std::size_t slash = path.rfind('/');
  // Cutting to the last segment first keeps a dot in a directory from counting: "/v1.2/photo" is
  // searched as "photo".
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  types::MimeType type = typeOfExtension(afterLastDot(fileName));
  if (type == types::MimeType::Unknown) {
    auto& resources = services.get<resource::ResourceRegistry>();
    const std::string text = uri.toString();
    // Looks for an existing entry first, since getResource would start loading a URI the registry
    // does not hold.
    if (resources.findResource(text) != nullptr) {
      type = resources.getResource(services, text, resource::ResourceLifetime::Referenced, false).mimeType;
    }
  }
  return nameOf(type, hashUriText(uri.toString()), withSceneRootPrefix);
}

std::string buildArchivePath(core::ServiceRegistry& services, const std::string& uri) {
  const std::uint64_t hash = hashUriText(uri);
  auto parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) return nameOf(types::MimeType::Unknown, hash, true);
  const std::string_view extension = afterLastDot(parsed->getPath());
  types::MimeType type = typeOfExtension(extension);
  const resource::Resource resource =
      services.get<resource::ResourceRegistry>().getResource(services, uri, resource::ResourceLifetime::Referenced, false);
  // Decided before the type is used, so any resource still arriving goes to "videos/". Its
  // extension keeps its case: "clip.MP4" ends in ".MP4".
  if (resource.data && !resource.data->isComplete()) {
    return std::string(kSceneRootPrefix) + "videos/" + std::to_string(hash) + "." + std::string(extension);
  }
  // The detected type counts once the resource is ready, and never overrides a type the extension
  // gave.
  if (type == types::MimeType::Unknown && resource.state == resource::ResourceState::Ready) type = resource.mimeType;
  return nameOf(type, hash, true);
}

}  // namespace qor::scene::archival
