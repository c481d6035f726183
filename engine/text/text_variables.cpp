/*
 * Replaces "{{name}}" references by their values in one left-to-right pass and records where each
 * stood. The pass goes from one "}}" to the next and tries the openings before it, nearest first;
 * `last` marks how much of the text has been copied. Values go straight into the result and are
 * not scanned again, so a value that holds "{{x}}" is not expanded.
 */
#include "engine/text/text_variables.h"

#include <optional>

#include "engine/text/template_strings_service.h"

namespace qor::templates {

bool containsVariableReference(const std::string& text) {
  const std::size_t open = text.find("{{");
  return open != std::string::npos && text.find("}}", open + 2) != std::string::npos;
}

TextVariableResult resolveTextVariables(const TemplateStringsService& variables, const std::string& text,
                                        const std::map<std::string, std::string>& extra, bool substitute,
                                        std::size_t maxLength) {
  TextVariableResult result;
  if (!containsVariableReference(text)) {
    result.text = text;
    return result;
  }
  auto valueOf = [&](const std::string& name) -> std::optional<std::string> {
    if (auto found = extra.find(name); found != extra.end()) return found->second;
    auto value = variables.getVariable(name);
    if (value.hasValue()) return std::move(value).value();
    return std::nullopt;
  };
  std::size_t last = 0;
  std::size_t scan = 0;
  for (;;) {
    const std::size_t close = text.find("}}", scan);
    if (close == std::string::npos) break;
    std::vector<std::size_t> openings;
    // Steps by one byte, so overlapping openings count too: "{{{a}}}" has them at 0 and 1, and 1
    // is tried first, giving the name "a".
    for (std::size_t w = text.find("{{", last); w != std::string::npos && w + 1 < close; w = text.find("{{", w + 1)) {
      openings.push_back(w);
    }
    bool matched = false;
    for (auto it = openings.rbegin(); it != openings.rend(); ++it) {
      const std::size_t w = *it;
      const auto value = valueOf(text.substr(w + 2, close - w - 2));
      if (!value) continue;
      result.text.append(text, last, w - last);
      const auto length = std::int32_t(close + 2 - w);
      const std::size_t rest = text.size() - (close + 2);
      // Subtracts step by step because unsigned sums could wrap. With maxLength 10, "Hi {{n}}!"
      // and a 7-byte value, 3 + 7 fits but leaves 0 for the "!", so the reference stays as
      // written.
      const bool fits = result.text.size() <= maxLength && value->size() <= maxLength - result.text.size() &&
                        rest <= maxLength - result.text.size() - value->size();
      if (substitute && fits) {
        result.text += *value;
        result.references.push_back({std::int32_t(w), length, std::int32_t(value->size())});
      } else {
        result.text.append(text, w, close + 2 - w);
        result.references.push_back({std::int32_t(w), length, length});
      }
      last = scan = close + 2;
      matched = true;
      break;
    }
    if (matched) continue;
    // No opening gave a known name: the nearest one is reported with equal lengths, as its text
    // does not change.
    if (!openings.empty()) {
      const auto w = std::int32_t(openings.back());
      const auto length = std::int32_t(close + 2) - w;
      result.references.push_back({w, length, length});
    }
    // The first brace goes through as it is; the scan goes on after it.
    result.text.append(text, last, close + 1 - last);
    last = scan = close + 1;
  }
  result.text.append(text, last, std::string::npos);
  return result;
}

}  // namespace qor::templates
