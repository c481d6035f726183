// A document written through a check of what its load takes. The writer
// writes it through a stream that passes every byte on to the stream the
// document goes to, and that JSON writer counts as it writes
// (utils::JsonWriteCounts: its values, levels, tokens and white space, as a
// load's parse counts them), so that the document is not read again. Only
// a document the counts find beyond a limit, or one they do not tell of
// (bytes written outside one JSON writer), is written once more, for
// nothing but the exact check (types::WrittenJsonCheck), which says what is
// beyond which limit and where.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/types/json_limits.h"
#include "engine/types/written_json_check.h"
#include "engine/utils/json_write_counts.h"

namespace qor::serialize {

class CheckedDocumentStream : public std::ostream, public utils::JsonWriteTally {
 public:
  // Passes the document on to `target`, counted as it is written.
  CheckedDocumentStream(std::ostream& target, const types::JsonLimits& limits);
  // Keeps nothing of the document, and checks it exactly.
  explicit CheckedDocumentStream(const types::JsonLimits& limits);
  CheckedDocumentStream(const CheckedDocumentStream&) = delete;
  CheckedDocumentStream& operator=(const CheckedDocumentStream&) = delete;

  // Whether a load surely takes the document: one JSON writer wrote all of
  // it, and its counts keep to every limit (the stream passing it on). What
  // of it is beyond a limit, if anything (the stream checking it exactly).
  // A failure of the target shows in its own state.
  bool surelyWithin();
  const std::optional<types::WrittenJsonExcess>& finish();
  // The counts of the writer that wrote the document, once it ended; none
  // where none or more than one wrote into the stream.
  const std::optional<utils::JsonWriteCounts>& counts() const { return counts_; }

  std::size_t beginText() override;
  void textCounted(const utils::JsonWriteCounts& counts) noexcept override;

 private:
  class Passing : public std::streambuf {
   public:
    Passing(std::ostream* target, const types::JsonLimits& limits);
    // Checks the bytes held; false once the target failed.
    bool pass();
    std::size_t received() const { return received_; }
    const std::optional<types::WrittenJsonExcess>& finish() { return exact_->finish(); }

   private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

    // The stream passing the document on holds nothing: every byte goes on
    // as it comes.
    std::ostream* target_;
    std::size_t received_ = 0;
    std::optional<types::WrittenJsonCheck> exact_;
    std::vector<char> held_;
  };

  types::JsonLimits limits_;
  Passing passing_;
  int texts_ = 0;
  std::optional<utils::JsonWriteCounts> counts_;
};

// The context of every refusal of a save whose document its load would
// refuse.
inline constexpr std::string_view kNothingSaved = "nothing is saved: the document would not load with these settings";

// The refusal of a save whose document is beyond a limit of a load with
// `settings` (`excess`), before the document is handed out:
// "UTILS.SETTING_LIMIT_EXCEEDED" naming the setting, what is beyond it and
// where ("The string at settings["page/title/separator"] length as written
// in a document 306 is above the limit of 300 set by
// "documents/maxTokenLength"."), its context saying that nothing is saved.
Error unloadableDocument(const settings::QORSettings& settings, const types::WrittenJsonExcess& excess);

// Writes a document with `write` (which writes it whole to the stream it is
// given) to `target`, checked against the limits of a load with
// `settings`: the failure of `write`, or unloadableDocument's refusal of a
// document beyond them (`target` then holds a document nobody is to be
// handed), else nothing.
Result<void> writeCheckedDocument(std::ostream& target, const settings::QORSettings& settings,
                                  const std::function<Result<void>(std::ostream&)>& write);

}  // namespace qor::serialize
