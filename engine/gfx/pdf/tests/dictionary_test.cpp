/*
 * Tests reading a PDF dictionary from raw text, rewriting an entry in that text, and making such
 * edits across the objects of a whole file. The first two tests work on a single string: the
 * parser yields entries and an end offset, and the rewriter takes that parse result together with
 * the same text. The last builds a small file in memory, reads its objects, and sends edits
 * through locations that each name an object and a path of keys inside it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {
namespace {

// The entries of a dictionary each with its value whole, whatever it is:
// references, nested dictionaries and arrays, strings that hold brackets;
// what is no complete dictionary is none.
TEST(PdfDictionaryTest, EntriesHoldTheirValuesWhole) {
  // The name /Page ends at the slash of /Contents with no space between, and the >> inside the
  // parenthesised string must not close the dictionary.
  const std::string text = " << /Type /Page/Contents 12 0 R /Box [ 0 0 [1] 2 ] /Res << /F << /a 3 0 R >> >>"
                           " /Name (a >> b) /N 7 /Neg -1 /Ref [4 0 R 5 0 R] >>\nstream";
  const auto dict = readPdfDictionary(text);
  ASSERT_TRUE(dict);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"/Type", "/Page"},          {"/Contents", "12 0 R"}, {"/Box", "[ 0 0 [1] 2 ]"},
      {"/Res", "<< /F << /a 3 0 R >> >>"}, {"/Name", "(a >> b)"}, {"/N", "7"},
      {"/Neg", "-1"},              {"/Ref", "[4 0 R 5 0 R]"}};
  ASSERT_EQ(dict->entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dict->entries[i].key, expected[i].first);
    EXPECT_EQ(dict->entries[i].value, expected[i].second);
  }
  // The end offset lies just past the closing >>, so the text after the dictionary begins at the
  // line break.
  EXPECT_EQ(text.substr(dict->end), "\nstream");
  EXPECT_EQ(pdfReference(*dict->value("/Contents")), (PdfObjectId{12, 0}));
  EXPECT_FALSE(pdfReference(*dict->value("/N")));
  EXPECT_FALSE(dict->value("/Missing"));
  // In order: no text, an array, a dictionary left open, an array left open inside one, a key that
  // is no name, and a key without a value.
  for (const char* malformed : {"", "[ 1 ]", "<< /A", "<< /A [ 1 >>", "<< 1 2 >>", "<< /A >>"}) {
    EXPECT_FALSE(readPdfDictionary(malformed)) << malformed;
  }
}

// Text outside the entry stays byte for byte. Removing /A cuts the key and its value but not the
// spaces around them, hence the two spaces before /B; removing the absent /D changes nothing.
TEST(PdfDictionaryTest, AnEntrySetReplacesItsValueOrComesLast) {
  const std::string text = "\n<< /A 1 /B << /C 2 >> >>\nendobj\n";
  const auto dict = readPdfDictionary(text);
  ASSERT_TRUE(dict);
  const struct {
    const char* key;
    std::optional<std::string> value;
    const char* expected;
  } cases[] = {
      {"/A", "[ 3 ]", "\n<< /A [ 3 ] /B << /C 2 >> >>\nendobj\n"},
      {"/B", "4 0 R", "\n<< /A 1 /B 4 0 R >>\nendobj\n"},
      {"/D", "/Name", "\n<< /A 1 /B << /C 2 >>  /D /Name >>\nendobj\n"},
      {"/A", std::nullopt, "\n<<  /B << /C 2 >> >>\nendobj\n"},
      {"/D", std::nullopt, "\n<< /A 1 /B << /C 2 >> >>\nendobj\n"},
  };
  for (const auto& c : cases) {
    // The view points into the case's own string, which outlives the call.
    const auto value = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    const std::string changed = withPdfEntry(text, *dict, c.key, value);
    EXPECT_EQ(changed, c.expected) << c.key;
    EXPECT_TRUE(readPdfDictionary(changed)) << changed;
  }
}

// Dictionaries found and changed where they stand: held directly in an
// object, or objects of their own that a reference names; one missing is
// made empty where asked for.
TEST(PdfDictionaryTest, EditsReachDictionariesThroughReferences) {
  const std::string file =
      "%PDF-1.5\n1 0 obj\n<< /Type /Page /Resources 2 0 R /Group << /S /Transparency >> >>\nendobj\n"
      "2 0 obj\n<< /ExtGState << /a0 << /CA 1 >> >> >>\nendobj\n";
  // Cross-reference offsets are ten digits wide, so the second object's is padded with zeros; the
  // first object's is 9, the length of the header line.
  const std::string table = "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n" +
                            std::string(10 - std::to_string(file.find("2 0 obj")).size(), '0') +
                            std::to_string(file.find("2 0 obj")) + " 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R >>\n";
  const std::string bytes = file + table + "startxref\n" + std::to_string(file.size()) + "\n%%EOF\n";
  const auto original = OriginalObjects::read(bytes);
  ASSERT_TRUE(original);
  PdfObjectEdits edits(*original);
  // An empty path means the object's own dictionary.
  const PdfDictionaryAt page{{1, 0}, {}};
  const auto resources = edits.child(page, "/Resources");
  ASSERT_TRUE(resources);
  EXPECT_EQ(resources->object, (PdfObjectId{2, 0}));
  const auto group = edits.child(page, "/Group");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->path, std::vector<std::string>{"/Group"});
  EXPECT_FALSE(edits.child(page, "/Type")) << "a name is no dictionary";
  EXPECT_FALSE(edits.child(page, "/ColorSpace"));

  ASSERT_TRUE(edits.setEntry(*group, "/CS", "/DeviceCMYK"));
  const auto states = edits.child(*resources, "/ExtGState");
  ASSERT_TRUE(states);
  ASSERT_TRUE(edits.setEntry(*states, "/Op01", "7 0 R"));
  // The location in resources was taken before object 2 was edited through states, and it still
  // holds afterwards.
  const auto spaces = edits.madeChild(*resources, "/ColorSpace");
  ASSERT_TRUE(spaces);
  ASSERT_TRUE(edits.setEntry(*spaces, "/Ink0", "8 0 R"));
  EXPECT_EQ(*edits.body({1, 0}),
            "\n<< /Type /Page /Resources 2 0 R /Group << /S /Transparency  /CS /DeviceCMYK >> >>\nendobj\n");
  EXPECT_EQ(*edits.body({2, 0}),
            "\n<< /ExtGState << /a0 << /CA 1 >>  /Op01 7 0 R >>  /ColorSpace <<  /Ink0 8 0 R >> >>\nendobj\n");
  // /Size 3 covers numbers 0 to 2, so the first added object gets 3.
  EXPECT_EQ(edits.add("\nnull\nendobj\n"), (PdfObjectId{3, 0})) << "numbered after the file's objects";
  EXPECT_EQ(*original->body({2, 0}), "\n<< /ExtGState << /a0 << /CA 1 >> >> >>\nendobj\n") << "the file stays";
}

}  // namespace
}  // namespace qor::gfx
