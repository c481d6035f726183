// A document written through a check of what its load takes. The writer
// writes it through a stream that passes every byte on to the stream the
// document goes to and reads it as a load's first reading does
// (types::JsonLimitScan, a block of bytes at a time); only where that
// reading finds the document beyond a limit, or cannot tell (its values
// near their limit), is the document written once more, for nothing but
// the exact check (types::WrittenJsonCheck), which says what is beyond
// which limit and where.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/types/json_limits.h"
#include "engine/types/written_json_check.h"

namespace qor::serialize {

class CheckedDocumentStream : public std::ostream {
 public:
  // Passes the document on to `target`, read as a load's first reading
  // reads it.
  CheckedDocumentStream(std::ostream& target, const types::JsonLimits& limits);
  // Keeps nothing of the document, and checks it exactly.
  explicit CheckedDocumentStream(const types::JsonLimits& limits);
  CheckedDocumentStream(const CheckedDocumentStream&) = delete;
  CheckedDocumentStream& operator=(const CheckedDocumentStream&) = delete;

  // Passes on what is left. Whether a load surely takes the document (the
  // stream passing it on); what of it is beyond a limit, if anything (the
  // stream checking it exactly). A failure of the target shows in its own
  // state.
  bool surelyWithin();
  const std::optional<types::WrittenJsonExcess>& finish();

 private:
  class Passing : public std::streambuf {
   public:
    Passing(std::ostream* target, const types::JsonLimits& limits);
    // Checks and passes on the bytes held; false once the target failed.
    bool pass();
    bool surelyWithin() const;
    const std::optional<types::WrittenJsonExcess>& finish() { return exact_->finish(); }

   private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;
    void take(std::string_view piece);

    std::ostream* target_;
    types::JsonLimits limits_;
    types::JsonLimitScan scan_;
    std::optional<types::WrittenJsonCheck> exact_;
    std::array<char, std::size_t{64} << 10> held_{};
  };

  Passing passing_;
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
