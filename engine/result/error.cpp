/*
 * Builds errors from catalogue definitions and renders them as text. The constructor fills the
 * message and hint templates from the parameters and stores one entry; appendCause puts the
 * entries of another error behind it. The first entry is therefore the error itself: getMessage
 * and id read it alone, while getFullMessage and contains go through the causes too. The list sits
 * behind a pointer that may be null, which counts as having no entries.
 */
#include "engine/result/error.h"

#include "engine/result/echoed_value.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <fmt/format.h>

namespace qor {

// Numbers start at 1, so id 1 is catalogue[0]. Zero or a number past the end aborts the process
// instead of reading outside the catalogue.
const ErrorDefinition& errorDefinition(ErrorId id) {
  auto number = static_cast<std::uint32_t>(id);
  auto catalogue = errorCatalogue();
  if (number == 0 || number > catalogue.size()) std::abort();
  return catalogue[number - 1];
}

namespace {

// The cases follow the order of the types in ErrorArg; reordering those without this switch makes
// std::get throw.
void appendArg(std::string& out, std::string_view name, const ErrorArg& arg) {
  switch (arg.index()) {
    case 0:
      out += std::get<bool>(arg) ? "true" : "false";
      break;
    case 1:
      fmt::format_to(std::back_inserter(out), "{}", std::get<std::int64_t>(arg));
      break;
    case 2:
      fmt::format_to(std::back_inserter(out), "{}", std::get<double>(arg));
      break;
    default:
      out += isEngineMadeList(name) ? std::get<std::string>(arg) : echoedValue(std::get<std::string>(arg));
      break;
  }
}

}  // namespace

// "No page {id}" with id 7 becomes "No page 7". Inserted values are not scanned again, so braces
// inside them stay as text.
std::string formatErrorTemplate(std::string_view text, const ErrorParameters& params,
                                std::string_view errorId) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '{' && i + 1 < text.size()) {
      auto close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        auto name = text.substr(i + 1, close - i - 1);
        if (auto it = params.find(name); it != params.end()) {
          appendArg(out, name, it->second);
          // Leaves `i` on the closing brace, which the loop's increment steps over.
          i = close;
          continue;
        }
        // An unknown placeholder stays in the output: only its "{" is copied below and the scan
        // goes on right after it.
        fmt::print("[qor::Error] Unknown placeholder '{{{}}}' in template for error '{}'", name, errorId);
        std::fflush(stdout);
      }
    }
    out.push_back(c);
  }
  return out;
}

Error::Error(ErrorId id, ErrorParameters params, std::source_location location)
    : entries_(std::make_unique<std::vector<ErrorEntry>>()) {
  const ErrorDefinition& def = errorDefinition(id);
  ErrorEntry entry;
  ErrorInfo& info = entry.info;
  info.message = formatErrorTemplate(def.message, params, def.id);
  // With an empty location, function and file stay empty and the line reads "0".
  bool emptyLocation = location.line() == 0 && location.file_name()[0] == '\0';
  if (!emptyLocation) {
    info.function = location.function_name();
    info.file = location.file_name();
  }
  info.line = fmt::format_int(location.line()).str();
  info.flag = def.flag;
  info.id = def.id;
  info.hint = formatErrorTemplate(def.hint, params, def.id);
  info.docs = def.docs;
  // Moved only here, because both templates read the parameters first.
  info.params = std::move(params);
  entries_->push_back(std::move(entry));
}

// Copies the entries themselves, so a cause appended to one error does not show up in the other.
Error::Error(const Error& other)
    : entries_(other.entries_ ? std::make_unique<std::vector<ErrorEntry>>(*other.entries_) : nullptr) {}

Error& Error::operator=(const Error& other) {
  if (this != &other) {
    // The copy is complete before `entries_` changes, so a failed allocation leaves this error as
    // it was.
    auto copy = other.entries_ ? std::make_unique<std::vector<ErrorEntry>>(*other.entries_) : nullptr;
    entries_ = std::move(copy);
  }
  return *this;
}

void Error::appendCause(const Error& cause) {
  if (!cause.entries_) return;
  if (!entries_) entries_ = std::make_unique<std::vector<ErrorEntry>>();
  // A vector must not insert a range of its own elements, so appending an error to itself goes
  // through a copy; two entries become four.
  if (&cause == this) {
    auto copy = *entries_;
    entries_->insert(entries_->end(), copy.begin(), copy.end());
    return;
  }
  entries_->insert(entries_->end(), cause.entries_->begin(), cause.entries_->end());
}

std::string Error::getFullMessage() const {
  std::string out;
  if (!entries_) return out;
  for (const auto& entry : *entries_) {
    if (!entry.context.empty()) out += "[" + entry.context + "] ";
    out += entry.info.message;
    out += " \nFunction: ";
    out += entry.info.function;
    out += " \nFile: ";
    out += entry.info.file;
    out += " Line: ";
    out += entry.info.line;
    out += "\n";
  }
  return out;
}

std::string Error::getMessage() const {
  std::string out;
  if (!entries_ || entries_->empty()) return out;
  const auto& entry = entries_->front();
  if (!entry.context.empty()) out += "[" + entry.context + "] ";
  // One line break ends the text, also where the message ends in one of
  // its own (a text passed on from another message).
  std::string_view message = entry.info.message;
  while (message.ends_with('\n')) message.remove_suffix(1);
  out += message;
  out += "\n";
  return out;
}

std::string Error::getMessageText() const {
  std::string out = getMessage();
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

// The span points into the error's own list; appending a cause or assigning to the error can leave
// it dangling.
std::span<const ErrorEntry> Error::entries() const {
  if (!entries_) return {};
  return *entries_;
}

std::span<ErrorEntry> Error::entries() {
  if (!entries_) return {};
  return *entries_;
}

std::string_view Error::id() const {
  if (!entries_ || entries_->empty()) return {};
  return entries_->front().info.id;
}

// Finds the id among the causes as well as in the error itself.
bool Error::contains(ErrorId id) const {
  if (!entries_) return false;
  std::string_view wanted = errorDefinition(id).id;
  for (const auto& entry : *entries_) {
    if (entry.info.id == wanted) return true;
  }
  return false;
}

namespace {

struct ThreadLocale {
  locale_t locale = static_cast<locale_t>(0);
  ThreadLocale() { locale = duplocale(LC_GLOBAL_LOCALE); }
  ~ThreadLocale() {
    if (locale != static_cast<locale_t>(0)) freelocale(locale);
  }
};

}  // namespace

// strerror_l may not be given LC_GLOBAL_LOCALE itself, so each thread duplicates that locale on
// its first call and frees the duplicate when it ends. Later changes of the global locale do not
// reach a thread that already has one.
std::string getErrnoMessage(int errorNumber) {
  thread_local ThreadLocale threadLocale;
  const char* text = nullptr;
  if (threadLocale.locale != static_cast<locale_t>(0)) {
    text = strerror_l(errorNumber, threadLocale.locale);
  }
  if (text == nullptr || text[0] == '\0') return "Empty error message";
  return text;
}

}  // namespace qor
