// Templates rendered over the variables of text templates: page titles and
// the resource URIs of loaded scenes. The syntax is that of
// template_syntax.h, read with `templateEnvironment`.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>

#include "engine/text/template_syntax.h"

namespace qor::templates {

class TemplateStringsService;

// The template rendered with the service's variables, `extra` replacing
// names it shares. Every call parses the template again. Throws
// TemplateParseError for a malformed template (an unclosed "{{", an
// unknown statement, ...) and TemplateRenderError for a name that is
// neither a variable nor a function ("variable 'name' not found") or for a
// result longer than `maxLength` bytes (a few bytes of template can print
// a long variable many times), which it stops before it grows much further.
std::string renderTemplate(const TemplateStringsService& variables, const std::string& source,
                           const std::map<std::string, std::string>& extra,
                           std::size_t maxLength = std::numeric_limits<std::size_t>::max());

}  // namespace qor::templates
