#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/font.h"

using namespace engine;

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::Default();
    if (!font) GTEST_SKIP() << "the font " << Font::DEFAULT_PATH << " is not installed";
  }
  std::shared_ptr<Font> font;
  TextLayoutResult out;
};

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  std::vector<uint32_t> cp;
  TextLayout::DecodeUtf8("a开\xF0\x9F\x98\x80", cp);
  EXPECT_EQ(cp, (std::vector<uint32_t>{'a', 0x5F00, 0x1F600}));
  // A lone continuation byte, a truncated sequence and an overlong encoding.
  TextLayout::DecodeUtf8("\x80x\xE5\xBCy\xC0\xAF", cp);
  EXPECT_EQ(cp, (std::vector<uint32_t>{0xFFFD, 'x', 0xFFFD, 0xFFFD, 'y', 0xFFFD, 0xFFFD}));
}

TEST_F(TextTest, ChineseStringHasAdvancesAndGrowsTheAtlasOnlyForItsGlyphs) {
  size_t before = font->cachedGlyphCount();
  TextLayoutSettings st;
  st.pixelSize = 32;
  TextLayout::Layout(*font, "钥匙不足", st, out);
  ASSERT_EQ(out.glyphs.size(), 4u);
  float pen = -1;
  for (auto& g : out.glyphs) {
    EXPECT_GT(g.advance, 20.0f) << "CJK glyphs are about a full em wide";
    EXPECT_GT(g.width, 0);
    EXPECT_GT(g.penX, pen);
    pen = g.penX;
  }
  EXPECT_EQ(out.lines.size(), 1u);
  EXPECT_NEAR(out.width, out.glyphs.back().penX + out.glyphs.back().advance, 0.01f);
  EXPECT_LE(font->cachedGlyphCount(), before + 4);
  // Same text at another size is rasterised again, for crisp glyphs.
  st.pixelSize = 64;
  TextLayoutResult big;
  TextLayout::Layout(*font, "钥匙不足", st, big);
  EXPECT_NEAR(big.width, out.width * 2, out.width * 0.1f);
  EXPECT_GT(big.glyphs[0].width, out.glyphs[0].width);
}

TEST_F(TextTest, NewlinesAndWrapping) {
  TextLayoutSettings st;
  st.pixelSize = 24;
  TextLayout::Layout(*font, "开始\n关卡 12", st, out);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0].glyphCount, 2);
  EXPECT_EQ(out.lines[1].glyphCount, 5);
  EXPECT_GT(out.lines[1].baseline, out.lines[0].baseline);
  EXPECT_NEAR(out.height, 2 * font->LineHeight(24), 0.01f);

  // CJK wraps between characters; no line is wider than the limit.
  float em = font->Glyph(0x5F00, 24).advance;
  st.maxWidth = em * 3.5f;
  TextLayout::Layout(*font, "钥匙不足无法开门", st, out);
  ASSERT_EQ(out.lines.size(), 3u);
  for (auto& l : out.lines) EXPECT_LE(l.width, st.maxWidth + 0.01f);
  EXPECT_EQ(out.lines[0].glyphCount, 3);

  // Latin wraps at spaces and drops the space at the break.
  st.maxWidth = TextLayout::Measure(*font, "find the", st).x + 1;
  TextLayout::Layout(*font, "find the key", st, out);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0].glyphCount, 8);  // "find the"
  EXPECT_EQ(out.glyphs[out.lines[1].firstGlyph].codepoint, uint32_t('k'));

  // One word longer than the width still breaks instead of running on.
  st.maxWidth = 30;
  TextLayout::Layout(*font, "abcdefghij", st, out);
  EXPECT_GT(out.lines.size(), 1u);
}

TEST_F(TextTest, AlignmentShiftsLinesAroundTheOrigin) {
  TextLayoutSettings st;
  st.pixelSize = 20;
  st.alignment = TextAlignment::Center;
  TextLayout::Layout(*font, "关卡\n关卡 10", st, out);
  for (auto& l : out.lines) EXPECT_NEAR(out.glyphs[l.firstGlyph].penX, -l.width / 2, 0.01f);
  st.alignment = TextAlignment::Right;
  TextLayout::Layout(*font, "ab", st, out);
  EXPECT_NEAR(out.glyphs[1].penX + out.glyphs[1].advance, 0, 0.01f);
}

TEST(FontLoad, BadFilesGiveClearErrors) {
  std::string err;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", 0, &err), nullptr);
  EXPECT_NE(err.find("cannot open"), std::string::npos);
  EXPECT_EQ(Font::Load("/etc/hostname", 0, &err), nullptr);
  EXPECT_FALSE(err.empty());
  // An empty file cannot be mapped: it is still refused with a reason, not a crash.
  std::string empty = ::testing::TempDir() + "/empty_font.ttf";
  std::ofstream(empty).close();
  EXPECT_EQ(Font::Load(empty, 0, &err), nullptr);
  EXPECT_NE(err.find("too small"), std::string::npos) << err;
  if (Font::Default()) {
    EXPECT_EQ(Font::Load(Font::DEFAULT_PATH, 99, &err), nullptr);
    EXPECT_NE(err.find("face 99"), std::string::npos);
  }
}

}  // namespace
