/*
 * Tests code page conversion and the text helpers: round trips between the single-byte code page
 * and UTF-8, case mapping, the letter test, case-blind name comparison, and line wrapping with
 * MlCount and MemoLine. cp() turns the readable UTF-8 literals into code page bytes, so expected
 * values can be written as plain text.
 */
#include <gtest/gtest.h>

#include "core/text.h"

namespace xb {
namespace {

TEST(TextTest, EveryCp850ByteSurvivesTheTripThroughUtf8) {
  // Byte 0 is left out; each other byte must return unchanged, so no two bytes share a UTF-8 form.
  for (int c = 1; c < 256; ++c) {
    std::string s(1, static_cast<char>(c));
    auto back = utf8ToCp(cpToUtf8(s));
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, s) << c;
  }
}

TEST(TextTest, GermanLettersConvertAndChangeCase) {
  std::string s = cp("äöüßÄÖÜ");
  EXPECT_EQ(s, "\x84\x94\x81\xE1\x8E\x99\x9A");
  // ß stays as it is in upper case, while the other letters gain capitals.
  EXPECT_EQ(cpUpper(s), cp("ÄÖÜßÄÖÜ"));
  EXPECT_EQ(cpLower(cp("ÄÖÜ Straße")), cp("äöü straße"));
  for (unsigned char c : s) EXPECT_TRUE(cpIsAlpha(c));
  // ½ is a code page character that is not a letter.
  EXPECT_FALSE(cpIsAlpha(static_cast<unsigned char>(cp("½")[0])));
  EXPECT_FALSE(cpIsAlpha('1'));
}

TEST(TextTest, CharactersOutsideCp850AreRefused) {
  // € has no place in the code page, so strict conversion gives no value and the lossy one puts ?
  // in its place.
  EXPECT_FALSE(utf8ToCp("5 €").has_value());
  EXPECT_FALSE(utf8ToCp("\xC3").has_value());  // cut sequence
  EXPECT_EQ(utf8ToCpLossy("5 €"), "5 ?");
}

TEST(TextTest, NamesCompareWithoutCase) {
  EXPECT_TRUE(iequals("XbpSle", "XBPSLE"));
  EXPECT_FALSE(iequals("XbpSle", "XbpSl"));
  EXPECT_TRUE(ILess()("abc", "ABD"));
}

// Word wrapping as the error handler's line splitter uses it: every line padded to the
// width, breaks at the last blank that fits, hard breaks kept, nothing lost.
TEST(TextTest, MlCountAndMemoLineWrapText) {
  const std::string thirty = "Datei TRVERROR.LOG ist gesperr";  // 30 characters
  // At width 12, "eins zwei drei" would take 14 characters, so the break falls after "zwei". A
  // word with no blank is cut every width characters, a tab becomes 4 blanks, a trailing line
  // break adds no empty line, and width 0 yields no lines.
  struct Case {
    std::string text;
    int width;
    bool wordWrap;
    std::vector<std::string> lines;
  } const cases[] = {
      {thirty, 50, true, {thirty}},
      {"", 50, true, {}},
      {"eins zwei drei vier", 9, true, {"eins zwei", "drei vier"}},
      {"eins zwei drei vier", 12, true, {"eins zwei", "drei vier"}},
      {"abcdefghijkl", 5, true, {"abcde", "fghij", "kl"}},
      {"ab cdefghijkl", 5, true, {"ab", "cdefg", "hijkl"}},
      {"a\r\n\r\nb", 5, true, {"a", "", "b"}},
      {"a\nb\r\n", 5, true, {"a", "b"}},
      {"\tx", 10, true, {"    x"}},
      {"eins zwei drei", 5, false, {"eins ", "zwei ", "drei"}},
      {"text", 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" at " + std::to_string(c.width));
    ASSERT_EQ(MlCount(c.text, c.width, 4, c.wordWrap), static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string padded = c.lines[i];
      // MemoLine returns lines padded to the full width, so the expected line is padded the same
      // way.
      padded.resize(static_cast<size_t>(c.width), ' ');
      EXPECT_EQ(MemoLine(c.text, c.width, static_cast<int>(i) + 1, 4, c.wordWrap), padded) << i + 1;
    }
    // Asking for one line past the last returns an empty string, not blanks.
    EXPECT_EQ(MemoLine(c.text, c.width, static_cast<int>(c.lines.size()) + 1, 4, c.wordWrap), "");
  }
  // Nothing of the text is lost: the lines hold every non-blank character in order.
  const std::string long_ = "Der Datensatz 17 der Tabelle KUNDEN.DBF ist von einem anderen Benutzer gesperrt";
  std::string joined;
  for (int i = 1; i <= MlCount(long_, 20); ++i) joined += MemoLine(long_, 20, i);
  // Blanks are removed from both sides before comparing, since wrapping drops the blank at each
  // break and pads every line.
  std::erase(joined, ' ');
  std::string expected = long_;
  std::erase(expected, ' ');
  EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace xb
