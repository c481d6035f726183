// Errors of the engine: a chain of entries, each made from a catalogue
// definition, named parameters and the raising code's source location.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/result/error_id.h"

namespace qor {

// Value of one named parameter. The alternative index doubles as the
// placeholder type number (1 integer, 2 floating point, 3 string).
using ErrorArg = std::variant<bool, std::int64_t, double, std::string>;
using ErrorParameters = std::map<std::string, ErrorArg, std::less<>>;

enum class ErrorPlaceholderType : std::uint8_t { Integer = 1, Double = 2, String = 3 };

struct ErrorPlaceholder {
  std::string_view name;
  ErrorPlaceholderType type;
};

struct ErrorDefinition {
  std::string_view id;
  std::string_view category;
  std::string_view message;
  std::string_view hint;
  std::string_view docs;
  bool flag;
  std::span<const ErrorPlaceholder> placeholders;
};

// The whole catalogue, sorted by id; ErrorId n is row n - 1.
std::span<const ErrorDefinition> errorCatalogue();
// The definition of a valid id; aborts for an id outside the catalogue.
const ErrorDefinition& errorDefinition(ErrorId id);

struct ErrorInfo {
  std::string message;
  std::string function;
  std::string file;
  std::string line;
  bool flag = false;
  std::string id;
  std::string hint;
  std::string docs;
  ErrorParameters params;
};

struct ErrorEntry {
  std::string context;
  ErrorInfo info;
};

class Error {
 public:
  Error(ErrorId id, ErrorParameters params = {},
        std::source_location location = std::source_location::current());
  Error(const Error& other);
  Error(Error&& other) noexcept = default;
  Error& operator=(const Error& other);
  Error& operator=(Error&& other) noexcept = default;
  ~Error() = default;

  // Appends copies of all entries of `cause` after this error's entries.
  void appendCause(const Error& cause);

  // Text of the whole chain, one block of three lines per entry.
  std::string getFullMessage() const;
  // Short text of the first entry, ending with one line break.
  std::string getMessage() const;
  // The same without the line break, to stand inside other texts.
  std::string getMessageText() const;

  // Entries, outermost first. Empty only for a moved-from error.
  std::span<const ErrorEntry> entries() const;
  std::span<ErrorEntry> entries();

  // Id text of the outermost entry ("" for a moved-from error).
  std::string_view id() const;
  // True when any entry of the chain carries the given id.
  bool contains(ErrorId id) const;

 private:
  std::unique_ptr<std::vector<ErrorEntry>> entries_;
};

static_assert(sizeof(Error) == sizeof(void*), "an error is one pointer wide");

// Fills "{name}" placeholders of a template from the parameters.
std::string formatErrorTemplate(std::string_view text, const ErrorParameters& params,
                                std::string_view errorId);

// Text of a C library error number, in the thread's copy of the global locale.
std::string getErrnoMessage(int errorNumber);

}  // namespace qor
