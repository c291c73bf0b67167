#pragma once
// TrueType text through stb_truetype: glyphs are rasterised at the requested pixel size when first
// used and packed into one growing atlas, so a CJK font never rasterises more than is drawn.
// Layout works without any GL context (tests, measuring).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct GlyphInfo {
  int atlasX = 0, atlasY = 0;  ///< top-left texel in the atlas (rows from the top)
  int width = 0, height = 0;   ///< bitmap size in pixels [Limit: >= 0]
  float xOffset = 0;           ///< pen to bitmap left, pixels
  float yOffset = 0;           ///< baseline to bitmap top, pixels (negative is above)
  float advance = 0;           ///< pen advance, pixels
};

class Font {
 public:
  /// Loads a .ttf, or face `index` of a .ttc. Null and `error` set when the file is unusable.
  static std::shared_ptr<Font> Load(const std::string& path, int index = 0, std::string* error = nullptr);
  /// The game's font (WenQuanYi Micro Hei), loaded once; null (and an error logged) if missing.
  static std::shared_ptr<Font> Default();
  /// A font by path, loaded once and kept; null (and an error logged once) if unusable.
  static std::shared_ptr<Font> Named(const std::string& path);
  static constexpr const char* DEFAULT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  ~Font();

  /// The glyph of `codepoint` at `pixelSize` (clamped to 4..256), rasterised on first use.
  const GlyphInfo& Glyph(uint32_t codepoint, int pixelSize);
  float Kerning(uint32_t left, uint32_t right, int pixelSize) const;
  bool HasGlyph(uint32_t codepoint) const;
  float Ascent(int pixelSize) const;
  float Descent(int pixelSize) const;  ///< negative, below the baseline
  float LineHeight(int pixelSize) const;
  static int ClampSize(int pixelSize);

  // The atlas: one 8-bit coverage channel, rows from the top.
  int atlasWidth() const { return atlasW_; }
  int atlasHeight() const { return atlasH_; }
  const std::vector<uint8_t>& atlas() const { return atlas_; }
  uint32_t atlasVersion() const { return atlasVersion_; }
  size_t cachedGlyphCount() const { return glyphs_.size(); }

  struct Gpu {
    uint32_t id = 0;
    uint32_t version = 0;
    int width = 0, height = 0;
    uint64_t context = 0;
  } gpu;

 private:
  Font() = default;
  bool Pack(int w, int h, int& x, int& y);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unordered_map<uint64_t, GlyphInfo> glyphs_;
  std::vector<uint8_t> atlas_;
  int atlasW_ = 1024, atlasH_ = 256;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  uint32_t atlasVersion_ = 1;
};

enum class TextAlignment { Left, Center, Right };

struct TextLayoutSettings {
  int pixelSize = 24;        ///< glyph height in pixels [Limit: 4..256]
  float maxWidth = 0;        ///< wrap width in pixels; 0 never wraps [Limit: >= 0]
  TextAlignment alignment = TextAlignment::Left;  ///< lines placed from, around or up to x = 0
  float lineSpacing = 1.0f;  ///< multiple of the font's line height [Limit: > 0]
};

struct LayoutGlyph {
  uint32_t codepoint = 0;
  float x = 0, y = 0;          ///< bitmap top-left, pixels from the layout origin (y down)
  float penX = 0;              ///< pen position before the glyph
  float advance = 0;           ///< pixels, kerning included
  int line = 0;                ///< line index
  int atlasX = 0, atlasY = 0, width = 0, height = 0;  ///< bitmap in the atlas
};

struct TextLine {
  int firstGlyph = 0, glyphCount = 0;
  float width = 0;     ///< pixels
  float baseline = 0;  ///< pixels below the origin
};

struct TextLayoutResult {
  std::vector<LayoutGlyph> glyphs;
  std::vector<TextLine> lines;
  float width = 0, height = 0;  ///< pixels of the whole block
  void Clear() { glyphs.clear(); lines.clear(); width = height = 0; }
};

class TextLayout {
 public:
  /// Lays `utf8` out from the origin (top of the first line); '\n' breaks lines, and text
  /// wraps at spaces or between CJK characters when wider than maxWidth.
  static void Layout(Font& font, std::string_view utf8, const TextLayoutSettings& settings, TextLayoutResult& out);
  /// UTF-8 to code points; malformed bytes become U+FFFD.
  static void DecodeUtf8(std::string_view utf8, std::vector<uint32_t>& out);
  /// Width and height in pixels.
  static Vector2 Measure(Font& font, std::string_view utf8, const TextLayoutSettings& settings);
};

}  // namespace engine
