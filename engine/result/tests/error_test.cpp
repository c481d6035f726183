/*
 * Pins down how errors are built, worded, chained and carried in results. An Error fills the
 * message and hint of its catalogue entry from named parameters and keeps a list of entries, its
 * own first and its causes after it. The text functions read that list: getMessage words the first
 * entry, getFullMessage every entry with its source location, and errorCausedBy folds a whole
 * chain into the reason of a new error. Result and QORResult then hold either a value or such an
 * Error, and misuse of either side ends the process.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "engine/result/error_cause.h"
#include "engine/result/result.h"

namespace qor {
namespace {

TEST(Error, FillsMessageHintAndParameters) {
  Error error(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string("a b")}});
  ASSERT_EQ(error.entries().size(), 1u);
  const auto& info = error.entries()[0].info;
  EXPECT_EQ(info.message, "Failed to parse URI: a b");
  EXPECT_EQ(info.hint, "The URI 'a b' is malformed. Confirm scheme, host, and path.");
  EXPECT_EQ(info.id, "UTILS.URI_PARSE_FAILED");
  EXPECT_EQ(info.docs, "");
  EXPECT_FALSE(info.flag);
  ASSERT_EQ(info.params.size(), 1u);
  EXPECT_EQ(std::get<std::string>(info.params.at("uri")), "a b");
  // The line break belongs to getMessage; the message stored in the entry has none.
  EXPECT_EQ(error.getMessage(), "Failed to parse URI: a b\n");
}

// A message that passes on another's text (ending in its own line break)
// still ends in one line break.
TEST(Error, TheMessageEndsInOneLineBreak) {
  const Error inner(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string("ht%20tp://x")}});
  const Error outer(ErrorId::SCENE_MEDIA_URI_PARSE_FAILED,
                    {{"kind", std::string("image")}, {"reason", inner.getMessage()}});
  EXPECT_EQ(outer.getMessage(), "Could not load image: Failed to parse URI: ht%20tp://x\n");
  EXPECT_EQ(outer.getMessageText(), "Could not load image: Failed to parse URI: ht%20tp://x");
}

TEST(Error, EmptySourceLocation) {
  // A default-made location names no function or file. The line is kept as text, so it reads "0"
  // and not an empty string.
  Error error(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{4}}}, std::source_location{});
  const auto& info = error.entries()[0].info;
  EXPECT_EQ(info.function, "");
  EXPECT_EQ(info.file, "");
  EXPECT_EQ(info.line, "0");
}

TEST(Error, RecordsCallerLocation) {
  // The Error must stay on the line right after this one, since its default location argument is
  // taken where the constructor is called. A line put between them makes the expected number
  // wrong.
  int line = __LINE__ + 1;
  Error error(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{4}}});
  const auto& info = error.entries()[0].info;
  EXPECT_EQ(info.line, std::to_string(line));
  EXPECT_NE(info.file.find("error_test.cpp"), std::string::npos);
}

// One template with its parameters and the text it must give; diagnostic tells whether formatting
// it must also print something to standard output.
struct TemplateCase {
  std::string text;
  ErrorParameters params;
  std::string expected;
  bool diagnostic;
};

TEST(FormatErrorTemplate, Cases) {
  // A placeholder without a parameter stays in the text and is reported. In "{a{b}" the second
  // brace starts afresh: "{a" is left as text, "{b}" becomes "B", and the stray opening is
  // reported too. A brace that is never closed passes silently. Filled-in values are not scanned
  // again, so a value of "{v}" comes out as written.
  std::vector<TemplateCase> cases = {
      {"{a} and {b}", {{"a", std::string("x")}}, "x and {b}", true},
      {"{a{b}", {{"b", std::string("B")}}, "{aB", true},
      {"ends with {", {}, "ends with {", false},
      {"open { never closed", {}, "open { never closed", false},
      {"empty {}", {{"", std::string("E")}}, "empty E", false},
      {"lone } brace", {}, "lone } brace", false},
      {"{v}", {{"v", std::string("{v}")}}, "{v}", false},
      {"{v}{v}", {{"v", std::int64_t{7}}}, "77", false},
      {"{i},{n},{d1},{d2},{d3},{t}",
       {{"i", std::int64_t{7}}, {"n", std::int64_t{-3}}, {"d1", 0.1}, {"d2", 2.0}, {"d3", 1e20}, {"t", true}},
       "7,-3,0.1,2,1e+20,true",
       false},
      {"", {}, "", false},
  };
  for (const auto& c : cases) {
    // GoogleTest allows one capture of standard output at a time, so every round must fetch its
    // text before the next one starts. The expectation in between does not return early, which
    // keeps the pair intact when a case fails.
    testing::internal::CaptureStdout();
    EXPECT_EQ(formatErrorTemplate(c.text, c.params, "X.Y"), c.expected) << c.text;
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(!printed.empty(), c.diagnostic) << c.text << " printed: " << printed;
  }
}

TEST(FormatErrorTemplate, DiagnosticText) {
  testing::internal::CaptureStdout();
  (void)formatErrorTemplate("{missing}", {}, "A.B");
  // The report carries the id passed as third argument and ends without a line break.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[qor::Error] Unknown placeholder '{missing}' in template for error 'A.B'");
}

TEST(Error, ChainTexts) {
  Error outer(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{1}}}, std::source_location{});
  Error inner(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string("q")}}, std::source_location{});
  outer.appendCause(inner);
  // Appending a cause leaves getMessage as it was, because it words the first entry alone. The
  // cause shows up in getFullMessage, with a location block of its own.
  EXPECT_EQ(outer.getMessage(), "The block with ID 1 is not valid. It may have been deleted, e.g., when a new scene was loaded.\n");
  EXPECT_EQ(outer.getFullMessage(),
            "The block with ID 1 is not valid. It may have been deleted, e.g., when a new scene was loaded. \nFunction:  \nFile:  Line: 0\n"
            "Failed to parse URI: q \nFunction:  \nFile:  Line: 0\n");
  // The context is set after the error was built and still appears, so the text is put together
  // when asked for and not when the error is made.
  outer.entries()[0].context = "ctx";
  EXPECT_EQ(outer.getMessage(), "[ctx] The block with ID 1 is not valid. It may have been deleted, e.g., when a new scene was loaded.\n");
}

TEST(Error, CausedByCarriesTheWholeChainOfItsCauseWithoutWhereItWasRaised) {
  Error cause(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{7}}});
  cause.entries()[0].context = "ctx";
  cause.appendCause(Error(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", std::string("q")}}));
  // The new error has three entries: its own and the two of the cause. The reason joins the texts
  // of the cause's entries with ": " and strips the final line break, which getMessage then adds
  // once at the very end.
  const Error caused = errorCausedBy(ErrorId::EDITOR_VIDEO_DECODE_FAILED, cause);
  EXPECT_EQ(caused.getMessage(),
            "Fatal video decoding error: [ctx] The block with ID 7 is not valid. It may have been deleted, e.g., when "
            "a new scene was loaded.: Failed to parse URI: q\n");
  // The entries keep where they were raised, for the logs.
  EXPECT_NE(caused.getFullMessage().find("\nFile: engine/result/tests/error_test.cpp"), std::string::npos);
  EXPECT_EQ(caused.id(), "EDITOR.VIDEO_DECODE_FAILED");
  EXPECT_EQ(caused.entries().size(), 3u);
  EXPECT_TRUE(caused.contains(ErrorId::UTILS_URI_PARSE_FAILED));
}

// A reason that ends its sentence before a message's own period is not
// given a second one; a message that ends with the reason keeps its period.
TEST(Error, CausedByEndsTheReasonsSentenceOnce) {
  Error cause(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{7}}});
  cause.entries()[0].context = "ctx";
  const std::string reason =
      "[ctx] The block with ID 7 is not valid. It may have been deleted, e.g., when a new scene was loaded";
  EXPECT_EQ(errorCausedBy(ErrorId::EDITOR_HISTORY_STEP_NOT_RESTORED, cause).getMessage(),
            "The history step could not be restored: " + reason +
                ". The step is dropped from the history and the scene stays as it was.\n");
  EXPECT_EQ(errorCausedBy(ErrorId::EDITOR_VIDEO_DECODE_FAILED, cause).getMessage(),
            "Fatal video decoding error: " + reason + ".\n");
}

// A cause whose message came out empty (a library's error without words)
// leaves no reason empty: the message does not end in ": ".
TEST(Error, CausedByACauseWithoutWordsNamesTheCause) {
  const Error cause(ErrorId::CODEC_GSTREAMER_PIPELINE_ERROR, {{"reason", std::string()}});
  const Error caused = errorCausedBy(ErrorId::EDITOR_VIDEO_DECODE_FAILED, cause);
  EXPECT_EQ(caused.getMessage(),
            "Fatal video decoding error: an error without a message (CODEC.GSTREAMER_PIPELINE_ERROR)\n");
  Error chain(ErrorId::CODEC_GSTREAMER_PIPELINE_ERROR, {{"reason", std::string("outer")}});
  // The second entry has no words here. The chain text must skip it, giving "outer" and not
  // "outer: ".
  chain.appendCause(cause);
  EXPECT_EQ(errorChainText(chain), "outer");
}

TEST(Error, CopiesAreIndependentAndMovesEmpty) {
  Error first(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{1}}});
  Error copy = first;
  // Appends the original to its own copy: the copy grows to two entries and the original keeps
  // one, so the two share no entry list.
  copy.appendCause(first);
  EXPECT_EQ(first.entries().size(), 1u);
  EXPECT_EQ(copy.entries().size(), 2u);
  Error moved = std::move(copy);
  EXPECT_EQ(moved.entries().size(), 2u);
  EXPECT_TRUE(copy.entries().empty());  // NOLINT(bugprone-use-after-move)
  // With no entries left there is no text at all, not even the closing line break.
  EXPECT_EQ(copy.getMessage(), "");     // NOLINT(bugprone-use-after-move)
}

TEST(Error, ParametersAreMovedIn) {
  ErrorParameters params{{"uri", std::string("x")}};
  Error error(ErrorId::UTILS_URI_PARSE_FAILED, std::move(params));
  // The map is handed over and not copied; a copy made on the way would leave the caller's
  // parameters filled and fail here.
  EXPECT_TRUE(params.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(Result, HoldsValueOrError) {
  Result<int> ok = 5;
  EXPECT_TRUE(ok.hasValue());
  EXPECT_EQ(ok.value(), 5);
  EXPECT_EQ(*ok, 5);
  QORResult<std::string> bad = Error(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{2}}});
  EXPECT_FALSE(bad.hasValue());
  EXPECT_EQ(bad.error().id(), "BLOCK.ID_INVALID");
  Result<void> none;
  EXPECT_TRUE(none.hasValue());
  // Checked while compiling: a Result<void> may take up at most two pointers, so an Error held in
  // place with all its texts would not fit.
  static_assert(sizeof(Result<void>) <= 2 * sizeof(void*));
}

// A result passes from one flavour to the other with its value or error,
// not through the value type (a false bool stays a false value).
TEST(Result, PassesBetweenFlavours) {
  const auto engineResult = [](bool value) -> Result<bool> { return value; };
  // The false value is the telling case. Were "has a value" mistaken for the value itself, this
  // would turn true, while the true case below would pass either way.
  QORResult<bool> no = engineResult(false);
  ASSERT_TRUE(no.hasValue());
  EXPECT_FALSE(no.value());
  QORResult<bool> yes = engineResult(true);
  EXPECT_TRUE(yes.value());
  const auto failing = []() -> Result<void> { return Error(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{4}}}); };
  QORResult<void> failed = failing();
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(failed.error().id(), "BLOCK.ID_INVALID");
  // The opposite direction, from the public flavour back to the engine's.
  Result<std::string> back = QORResult<std::string>(std::string("kept"));
  EXPECT_EQ(back.value(), "kept");
}

TEST(Result, MakeStorageFromExpected) {
  std::expected<int, std::string> failed = std::unexpected(std::string("went wrong"));
  // The source holds an int and the target a long, so the value is converted on the way. A string
  // error becomes a full Error whose message is that string and whose id marks where it came from.
  Result<long> result(Result<long>::makeStorageFromExpected(failed));
  ASSERT_FALSE(result.hasValue());
  EXPECT_EQ(result.error().getMessage(), "went wrong\n");
  EXPECT_EQ(result.error().id(), "UTILS.STD_EXPECTED_STRING_ERROR");
  std::expected<int, std::string> fine = 3;
  Result<long> good(Result<long>::makeStorageFromExpected(fine));
  EXPECT_EQ(good.value(), 3);
}

TEST(ResultDeathTest, MisuseAborts) {
  // In this style GoogleTest starts the test program anew for each death test instead of going on
  // in a forked copy, so it has to be chosen before the first EXPECT_DEATH below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Result<int> bad = Error(ErrorId::BLOCK_ID_INVALID, {{"block", std::int64_t{9}}});
  // The expected text is a regular expression matched against the error output, so its dots match
  // any character. The match minds case: value() reports "Tried" where the star operator reports
  // "tried".
  EXPECT_DEATH((void)bad.value(), "Tried to use the Result of an object with error: The block with ID 9 is not valid. It may have been deleted, e.g., when a new scene was loaded. \nFunction:");
  EXPECT_DEATH((void)*bad, "tried to use the Result of an object with error");
  Result<int> good = 1;
  EXPECT_DEATH((void)good.error(), "tried to use the Error of an object with a Result");
  // Zero and the end marker lie just outside the usable ids, and building an Error from either
  // must abort. The empty pattern accepts whatever is printed.
  EXPECT_DEATH(Error(static_cast<ErrorId>(0)), "");
  EXPECT_DEATH(Error(ErrorId::EndOfCatalogue), "");
}

TEST(ErrnoMessage, TextPerThread) {
  EXPECT_EQ(getErrnoMessage(ENOENT), "No such file or directory");
  std::string fromThread;
  // The thread is joined within this statement, so its write to fromThread is finished before the
  // text is compared.
  std::thread([&] { fromThread = getErrnoMessage(EACCES); }).join();
  EXPECT_EQ(fromThread, "Permission denied");
}

}  // namespace
}  // namespace qor
