// A document written through a check of what its load takes: the stream
// passes every byte on to the stream the document goes to and reads it with
// types::WrittenJsonCheck, so that a writer knows, when the document ends,
// whether a load with the engine's limits would take it.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/types/json_limits.h"
#include "engine/types/written_json_check.h"

namespace qor::serialize {

class CheckedDocumentStream : public std::ostream {
 public:
  CheckedDocumentStream(std::ostream& target, const types::JsonLimits& limits);
  CheckedDocumentStream(const CheckedDocumentStream&) = delete;
  CheckedDocumentStream& operator=(const CheckedDocumentStream&) = delete;

  // Passes on what is left, and gives what of the document is beyond a
  // limit, if anything. A failure of the target shows in its own state.
  const std::optional<types::WrittenJsonExcess>& finish();

 private:
  class Passing : public std::streambuf {
   public:
    Passing(std::ostream& target, const types::JsonLimits& limits);
    const std::optional<types::WrittenJsonExcess>& finish();

   private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;
    // Checks and passes on the bytes held; false once the target failed.
    bool pass();

    std::ostream& target_;
    types::WrittenJsonCheck check_;
    std::array<char, std::size_t{64} << 10> held_{};
  };

  Passing passing_;
};

// The refusal of a save whose document is beyond a limit of a load with
// `settings` (`excess`), before the document is handed out:
// "UTILS.SETTING_LIMIT_EXCEEDED" naming the setting, what is beyond it and
// where ("The string at settings["page/title/separator"] length as written
// in a document 306 is above the limit of 300 set by
// "documents/maxTokenLength"."), its context saying that nothing is saved.
Error unloadableDocument(const settings::QORSettings& settings, const types::WrittenJsonExcess& excess);

// The context of every refusal of a save whose document its load would
// refuse.
inline constexpr std::string_view kNothingSaved = "nothing is saved: the document would not load with these settings";

}  // namespace qor::serialize
