/*
 * Checks the string helpers of string_utils.h at their edges: empty input, separators at either
 * end, line breaks, bad patterns and very long text. The table tests loop over local Case rows,
 * each holding the inputs and the exact result wanted. The wildcard matcher is also compared with
 * referenceGlob, a plain table-filling matcher, on random inputs. Generated ids go through
 * hasUuidForm for their layout and into sets for their distinctness, on one thread and then on
 * several.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "engine/utils/string_utils.h"

namespace qor::utils {
namespace {

using Parts = std::vector<std::string>;

TEST(Split, KeepsEmptyParts) {
  struct Case {
    std::string text;
    Parts parts;
  };
  // A text with n separators gives n + 1 parts: "a/b/" has two slashes and so three parts, the
  // last one empty. By the same rule "" gives one empty part, not an empty list.
  for (const auto& c : std::vector<Case>{{"", {""}},
                                         {"a", {"a"}},
                                         {"a/b/", {"a", "b", ""}},
                                         {"/a", {"", "a"}},
                                         {"a//b", {"a", "", "b"}},
                                         {"/", {"", ""}}}) {
    EXPECT_EQ(split(c.text, '/'), c.parts) << c.text;
  }
}

TEST(ForEachSplit, DropsOnlyAnEmptyLastPart) {
  struct Case {
    std::string text;
    Parts parts;
  };
  // Unlike split, the callback is not run for an empty part at the very end, so "a b " gives two
  // calls and "" gives none. Empty parts at the start or in the middle are still reported.
  for (const auto& c : std::vector<Case>{{"", {}},
                                         {"a b", {"a", "b"}},
                                         {"a b ", {"a", "b"}},
                                         {"a  b", {"a", "", "b"}},
                                         {" a", {"", "a"}}}) {
    Parts seen;
    forEachSplit(c.text, ' ', [&](const std::string& part) { seen.push_back(part); });
    EXPECT_EQ(seen, c.parts) << "'" << c.text << "'";
  }
}

TEST(Join, SeparatorFollowsEveryPart) {
  EXPECT_EQ(join({"a", "b"}, "/"), "a/b/");
  // A null separator is accepted and means no separator.
  EXPECT_EQ(join({"a", "b"}, nullptr), "ab");
  EXPECT_EQ(join({}, "/"), "");
  // joinQuoted puts the separator only between parts, while join also adds it after the last one.
  EXPECT_EQ(joinQuoted({"a", "b"}, ", "), "\"a\", \"b\"");
  // A quote inside a part is copied as it is, without an escape.
  EXPECT_EQ(joinQuoted({"x\"y"}, ", "), "\"x\"y\"");
  EXPECT_EQ(joinQuoted({}, ", "), "");
  EXPECT_EQ(joinQuoted({"Crop", "Cover"}, ", ", '\''), "'Crop', 'Cover'");
}

TEST(Substring, AfterLastAndBeforeFirst) {
  EXPECT_EQ(substringAfterLast("archive.tar.gz", '.'), "gz");
  // Without the separator both functions return the whole text, so callers can't tell "name" from
  // the tail of "x.name" by the result alone.
  EXPECT_EQ(substringAfterLast("name", '.'), "name");
  EXPECT_EQ(substringAfterLast("dir/", '/'), "");
  EXPECT_EQ(substringAfterLast("", '/'), "");
  EXPECT_EQ(substringBeforeFirst("image/png", '/'), "image");
  EXPECT_EQ(substringBeforeFirst("/x", '/'), "");
  EXPECT_EQ(substringBeforeFirst("plain", '/'), "plain");
}

TEST(FindAllMatches, CollectsWordsInOrder) {
  auto words = findAllMatches("red, green-blue  _x9 ", "\\w+");
  ASSERT_TRUE(words.hasValue());
  EXPECT_EQ(words.value(), (Parts{"red", "green", "blue", "_x9"}));

  // Finding nothing is a success with an empty list; the error result is kept for patterns that
  // can't be used.
  auto none = findAllMatches("-- ..", "\\w+");
  ASSERT_TRUE(none.hasValue());
  EXPECT_TRUE(none.value().empty());
}

TEST(FindAllMatches, LongWordDoesNotExhaustTheStack) {
  // A matcher that recurses once per matched character would need 300000 nested calls for this one
  // word.
  std::string text(300000, 'a');
  text += " b";
  auto words = findAllMatches(text, "\\w+");
  ASSERT_TRUE(words.hasValue());
  ASSERT_EQ(words.value().size(), 2u);
  EXPECT_EQ(words.value()[0].size(), 300000u);
  EXPECT_EQ(words.value()[1], "b");
}

TEST(FindAllMatches, BadPatternIsAnErrorResult) {
  // An open group, an unfinished repeat, a reversed range and a back-reference: the last is well
  // formed in many regex dialects but is refused here.
  for (const char* pattern : {"(", "a{2", "[z-a]", "(a)\\1"}) {
    auto result = findAllMatches("aa", pattern);
    ASSERT_FALSE(result.hasValue()) << pattern;
    EXPECT_EQ(result.error().id(), "UTILS.STD_EXPECTED_STRING_ERROR");
    // The message must quote the pattern, so that the reader of an error can find its source.
    EXPECT_NE(result.error().getMessage().find(pattern), std::string::npos);
  }
}

TEST(GlobMatch, Cases) {
  struct Case {
    std::string text;
    std::string pattern;
    bool match;
  };
  // The pattern must cover the whole text, which is why "b*" fails on "abc", and letter case
  // counts. Only "*" is special; "?" and "." stand for themselves.
  for (const auto& c : std::vector<Case>{
           {"abc", "a*", true},
           {"abc", "b*", false},
           {"abc", "*c", true},
           {"abc", "*b*", true},
           {"", "*", true},
           {"", "", true},
           {"a", "", false},
           {"abc", "a.c", false},
           {"a.c", "a.c", true},
           {"abc", "a?c", false},
           {"a?c", "a?c", true},
           {"aa", "a{2}", false},  // braces are literal like every other byte
           {"a{2}", "a{2}", true},
           {"{", "{", true},
           {"(x]^$|+\\", "(x]^$|+\\", true},
           {"a\nb", "a*", false},  // "*" never spans a line break
           {"a\rb", "*", false},
           {"a\nb", "a\n*", true},
           {"abcabd", "*ab?", false},
           {"abcabd", "*abd", true},
           {"mississippi", "m*iss*ppi", true},
           {"mississippi", "m*iss*pi*x", false},
           {"Image", "image*", false},
       }) {
    EXPECT_EQ(globMatch(c.text, c.pattern), c.match) << "text '" << c.text << "' pattern '" << c.pattern << "'";
  }
}

// Straightforward table-driven reference for the wildcard rule.
bool referenceGlob(const std::string& text, const std::string& pattern) {
  // ok[p][t] says whether the pattern from p on matches the text from t on. The extra row and
  // column stand for a used-up pattern and a used-up text.
  std::vector<std::vector<bool>> ok(pattern.size() + 1, std::vector<bool>(text.size() + 1, false));
  ok[pattern.size()][text.size()] = true;
  // Both loops run backwards because a cell reads its neighbours at p + 1 and t + 1, which must be
  // filled first.
  for (std::size_t p = pattern.size(); p-- > 0;) {
    for (std::size_t t = text.size() + 1; t-- > 0;) {
      if (pattern[p] == '*') {
        // The star either ends here (row p + 1, same t) or takes one character and stays in its
        // row. For text "ab" and pattern "a*", ok[1][2] is true, so ok[1][1] is true by taking
        // 'b', and then ok[0][0] is true.
        ok[p][t] = ok[p + 1][t] || (t < text.size() && text[t] != '\n' && text[t] != '\r' && ok[p][t + 1]);
      } else {
        ok[p][t] = t < text.size() && text[t] == pattern[p] && ok[p + 1][t + 1];
      }
    }
  }
  return ok[0][0];
}

TEST(GlobMatch, AgreesWithReferenceOnRandomInputs) {
  // The fixed seed makes a failing pair come up again on the next run.
  std::mt19937 random(12345);
  // The star stands last so that a draw modulo 3 leaves it out. The small alphabet makes real
  // matches frequent.
  const std::string alphabet = "ab\n*";
  auto draw = [&](std::size_t maxLength, bool allowStar) {
    // Lengths run from 0 to maxLength inclusive, so empty texts and empty patterns are drawn too.
    std::string s(random() % (maxLength + 1), 'a');
    for (char& c : s) c = alphabet[random() % (allowStar ? 4 : 3)];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = draw(9, false);
    std::string pattern = draw(7, true);
    ASSERT_EQ(globMatch(text, pattern), referenceGlob(text, pattern))
        << "text '" << text << "' pattern '" << pattern << "'";
  }
}

TEST(GlobMatch, LongHostileInputsFinish) {
  std::string text(20000, 'a');
  std::string pattern;
  // Plain backtracking would try a huge number of ways to place 200 stars among 20000 equal
  // letters before it could report that the final "b" is missing.
  for (int i = 0; i < 200; ++i) pattern += "*a";
  pattern += "b";
  EXPECT_FALSE(globMatch(text, pattern));
  EXPECT_TRUE(globMatch(text + "b", pattern));
}

TEST(Whitespace, IsWhitespaceAndTrim) {
  // Empty text counts as white space.
  EXPECT_TRUE(isWhitespace(""));
  EXPECT_TRUE(isWhitespace(" \t\n\v\f\r"));
  EXPECT_FALSE(isWhitespace(" x "));

  struct Case {
    std::string text;
    std::string trimmed;
  };
  // trim strips NUL, space, tab, CR and LF but keeps "\v" and "\f", though isWhitespace accepts
  // both. The NUL row passes its length of 7, since a plain literal would end at its first byte.
  for (const auto& c : std::vector<Case>{{" \t\r\n", ""},
                                         {"", ""},
                                         {std::string("\0 a b \0", 7), "a b"},
                                         {"\va\v", "\va\v"},
                                         {"\fa", "\fa"},
                                         {"\n x\t", "x"}}) {
    EXPECT_EQ(trim(c.text), c.trimmed);
  }
}

TEST(ReplaceAll, Cases) {
  struct Case {
    std::string text, search, replacement, expected;
  };
  for (const auto& c : std::vector<Case>{
           {"a b", " ", "%20", "a%20b"},
           {" ", " ", "%20", " "},  // all white space stays unchanged
           {"", "x", "y", ""},
           {"a::b::c", "::", "/", "a/b/c"},
           {"{{scene_root}}/img.png", "{{scene_root}}/", "", "img.png"},
           {"aaa", "a", "aa", "aaaaaa"},
           {"x", "x", "", ""},
           {"abb", "ab", "xya", "xyab"},  // inserted text is not searched again
           {"a%20%20b", "%20", " ", "a  b"},  // a shorter replacement skips no occurrence
           {"%20%20%20", "%20", "", ""},
           {"abc", "", "z", "abc"},
       }) {
    EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected)
        << c.text << " / " << c.search << " / " << c.replacement;
  }
}

TEST(ReplaceAll, ReplacementHoldingTheSearchedTextTerminates) {
  // A search that started again inside the inserted text would find the placeholder each time and
  // never end.
  EXPECT_EQ(replaceAll("{{base_url}}/a", "{{base_url}}", "https://host/{{base_url}}"), "https://host/{{base_url}}/a");
  EXPECT_EQ(replaceAll("a-a", "a", "bba"), "bba-bba");
}

TEST(CaseAndLineBreaks, ToLowerAndRemoveLineBreaks) {
  // Only ASCII letters change; the two bytes of the UTF-8 letter É stay as they are.
  EXPECT_EQ(toLower("AbC-Z\xC3\x89"), "abc-z\xC3\x89");
  std::string text = "a\r\nb\nc\r";
  removeLineBreaks(text);
  EXPECT_EQ(text, "abc");
}

bool hasUuidForm(const std::string& id) {
  // The length is checked first so that the fixed positions 14 and 19 read below exist.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Position 14 holds the version digit, and position 19 the variant, whose two top bits are 10:
  // one of 8, 9, a or b.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(GenerateUUID, DistinctVersion4Texts) {
  std::set<std::string> seen;
  std::set<char> variants;
  for (int i = 0; i < 10000; ++i) {
    auto id = generateUUID();
    ASSERT_TRUE(hasUuidForm(id)) << id;
    // The variant digit must be read before the id is moved into the set.
    variants.insert(id[19]);
    seen.insert(std::move(id));
  }
  EXPECT_EQ(seen.size(), 10000u);
  // With 10000 ids, missing one of four equally likely digits is practically impossible.
  EXPECT_EQ(variants.size(), 4u);
}

TEST(GenerateUUID, ThreadsDrawIndependentStreams) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<std::string>> produced(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it. Each thread appends only to
    // its own list, and the outer vector is never resized, so no lock is needed.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) produced[t].push_back(generateUUID());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& list : produced) all.insert(list.begin(), list.end());
  // Threads whose generators started from the same state would produce equal ids, and the set
  // would come out smaller than 2000.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace qor::utils
