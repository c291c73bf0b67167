/*
 * Loads TrueType faces, rasterises glyphs on demand into one growing atlas per font, and lays out
 * UTF-8 text with them. Load maps or reads the file and hands it to stb_truetype, which keeps
 * reading from those bytes, so Impl holds them for as long as the font lives. Layout decodes the
 * text, breaks it into lines, then places the glyphs; its calls to Glyph fill the cache and the
 * atlas as a side effect, so measuring text also rasterises it. Pixel sizes pass through
 * ClampSize, which keeps metrics, kerning and cached glyphs on the same scale.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb/stb_truetype.h>

#include "engine/core/log.h"

namespace engine {

// The face is read in place from a read-only mapping of the file: a CJK collection is several
// megabytes of which a game touches the few tables and glyphs it draws, so only those pages
// become resident. Where the file cannot be mapped it is read whole into `copy`.
struct Font::Impl {
  std::vector<unsigned char> copy;
  void* mapped = nullptr;
  size_t mappedSize = 0;
  // Points into `mapped` or into `copy`; info holds a pointer to the same bytes, so neither may be
  // released or resized while the font is in use.
  const unsigned char* data = nullptr;
  size_t size = 0;
  stbtt_fontinfo info{};
  ~Impl() {
    if (mapped) munmap(mapped, mappedSize);
  }
  int ascent = 0, descent = 0, lineGap = 0;
};

namespace {
// The size takes the low 16 bits and the code point the bits above, so pairs cannot collide while
// the size stays below 65536: U+0041 at 16 gives 0x410010.
uint64_t Key(uint32_t cp, int size) { return (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(size); }

bool IsCjk(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}
// Closing punctuation that must not start a line.
bool NoLineStart(uint32_t c) {
  switch (c) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B:
    case 0x300D: case 0x300F: case 0xFF09: case 0x3011:
    case ',': case '.': case '!': case '?': case ':': case ';': case ')':
      return true;
    default:
      return false;
  }
}
}  // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, int index, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
    if (error) *error = "Font " + path + ": " + why;
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the file");
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (m != MAP_FAILED) {
      impl->mapped = m;
      impl->mappedSize = static_cast<size_t>(st.st_size);
      impl->data = static_cast<const unsigned char*>(m);
      impl->size = impl->mappedSize;
    }
  }
  close(fd);
  if (!impl->data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    impl->copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    impl->data = impl->copy.data();
    impl->size = impl->copy.size();
  }
  const unsigned char* data = impl->data;
  // stb_truetype is given no length, so the size is checked here before it reads the header.
  if (impl->size < 12) return fail("file too small to be a font");
  int count = stbtt_GetNumberOfFonts(data);
  if (count <= 0) return fail("not a TrueType font or collection");
  if (index < 0 || index >= count)
    return fail("face " + std::to_string(index) + " does not exist (" + std::to_string(count) + " faces)");
  int offset = stbtt_GetFontOffsetForIndex(data, index);
  if (offset < 0 || static_cast<size_t>(offset) >= impl->size) return fail("bad face offset");
  std::shared_ptr<Font> f(new Font());
  // Moving the owner leaves Impl where it is, so `data` stays valid; a failure below frees it
  // along with f.
  f->impl_ = std::move(impl);
  if (!stbtt_InitFont(&f->impl_->info, data, offset)) return fail("stb_truetype could not read it");
  stbtt_GetFontVMetrics(&f->impl_->info, &f->impl_->ascent, &f->impl_->descent, &f->impl_->lineGap);
  f->atlas_.assign(static_cast<size_t>(f->atlasW_) * f->atlasH_, 0);
  return f;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    // Set before loading, so a failure is remembered too: later calls return null without another
    // attempt or log line.
    tried = true;
    std::string err;
    font = Load(DEFAULT_PATH, 0, &err);
    if (!font) Log::Error(err + " (install fonts-wqy-microhei)");
  }
  return font;
}

std::shared_ptr<Font> Font::Named(const std::string& path) {
  if (path.empty() || path == DEFAULT_PATH) return Default();
  static std::unordered_map<std::string, std::shared_ptr<Font>> fonts;
  auto it = fonts.find(path);
  if (it != fonts.end()) return it->second;
  std::string err;
  auto font = Load(path, 0, &err);
  if (!font) Log::Error(err);
  // A null is stored too, so a bad path is tried and logged once.
  fonts[path] = font;
  return font;
}

int Font::ClampSize(int s) { return std::clamp(s, 4, 256); }

float Font::Ascent(int px) const {
  return impl_->ascent * stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(ClampSize(px)));
}
float Font::Descent(int px) const {
  return impl_->descent * stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(ClampSize(px)));
}
float Font::LineHeight(int px) const {
  // descent is normally negative, so subtracting it adds. The scale makes ascent minus descent
  // equal px: ascent 1900, descent -500 and lineGap 240 at size 24 give 2640 * 24 / 2400 = 26.4.
  return (impl_->ascent - impl_->descent + impl_->lineGap) *
         stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(ClampSize(px)));
}
bool Font::HasGlyph(uint32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0; }

float Font::Kerning(uint32_t a, uint32_t b, int px) const {
  int k = stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b));
  return k * stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(ClampSize(px)));
}

// Places glyphs left to right on shelves as tall as their tallest glyph, with a clear pixel
// between neighbours: from shelfX_ = 1, a glyph 10 wide puts the next one at 12. A glyph too wide
// for a fresh shelf is refused at once.
bool Font::Pack(int w, int h, int& x, int& y) {
  if (w + 2 > atlasW_) return false;
  if (shelfX_ + w + 1 > atlasW_) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  while (shelfY_ + h + 1 > atlasH_) {
    if (atlasH_ >= 4096) return false;
    atlasH_ *= 2;  // rows are kept, so placed glyphs stay where they are
    atlas_.resize(static_cast<size_t>(atlasW_) * atlasH_, 0);
  }
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

const GlyphInfo& Font::Glyph(uint32_t cp, int px) {
  px = ClampSize(px);
  // The entry is made before the work, so blank glyphs and those the atlas had no room for are
  // cached too, and the warning comes once per glyph and size.
  auto [it, inserted] = glyphs_.try_emplace(Key(cp, px));
  if (!inserted) return it->second;
  GlyphInfo& g = it->second;
  float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(px));
  int glyph = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
  g.advance = adv * scale;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  g.xOffset = static_cast<float>(x0);
  g.yOffset = static_cast<float>(y0);
  if (w <= 0 || h <= 0) return g;
  int ax, ay;
  if (!Pack(w, h, ax, ay)) {
    Log::Warning("Font: glyph atlas is full; U+" + std::to_string(cp) + " is drawn blank");
    return g;
  }
  stbtt_MakeGlyphBitmap(&impl_->info, &atlas_[static_cast<size_t>(ay) * atlasW_ + ax], w, h, atlasW_, scale, scale,
                        glyph);
  g.atlasX = ax;
  g.atlasY = ay;
  g.width = w;
  g.height = h;
  // Raised after the pixels are written, so a reader can tell that its copy of the atlas is old.
  ++atlasVersion_;
  return g;
}

void TextLayout::DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  out.clear();
  size_t i = 0, n = s.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (byte(i + k) & 0xC0) != 0x80) { ok = false; break; }
      // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses cut-off and overlong forms, surrogates and values past the end of Unicode. Just one
    // byte is skipped, so C0 80 gives two replacement characters.
    if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
}

void TextLayout::Layout(Font& font, std::string_view utf8, const TextLayoutSettings& st, TextLayoutResult& out) {
  out.Clear();
  thread_local std::vector<uint32_t> cps;
  DecodeUtf8(utf8, cps);
  int px = Font::ClampSize(st.pixelSize);
  float lineH = font.LineHeight(px) * std::max(0.1f, st.lineSpacing);
  float ascent = font.Ascent(px);

  // Split into lines of [start, end) code point ranges.
  thread_local std::vector<std::pair<int, int>> lines;
  lines.clear();
  auto adv = [&](int i, int lineStart) {
    float a = font.Glyph(cps[i], px).advance;
    // Nothing precedes the first glyph of a line, so it gets no kerning; that is why widths are
    // measured again after a wrap.
    if (i > lineStart) a += font.Kerning(cps[i - 1], cps[i], px);
    return a;
  };
  int count = static_cast<int>(cps.size());
  // lastBreak is the index where the next line may begin, after a space or before a CJK character,
  // or -1 for none.
  int lineStart = 0, lastBreak = -1;
  float x = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t c = cps[i];
    if (c == '\n') {
      // The newline is in neither range, so it gets no glyph; text ending in one leaves an empty
      // last line.
      lines.push_back({lineStart, i});
      lineStart = i + 1;
      x = 0;
      lastBreak = -1;
      continue;
    }
    if (IsCjk(c) && i > lineStart && !NoLineStart(c)) lastBreak = i;
    float a = adv(i, lineStart);
    // A space never triggers a wrap, and i > lineStart leaves a wrapped line at least one
    // character, even one wider than maxWidth. A maxWidth of 0 or less turns wrapping off.
    if (st.maxWidth > 0 && c != ' ' && i > lineStart && x + a > st.maxWidth) {
      // With no break point the word is cut at i. With characters 10 wide and maxWidth 40, "ab cd"
      // overflows at d: the break is 3, the trimmed line is "ab", and c carries over, so x
      // restarts at 10 before d is added.
      int end = lastBreak > lineStart ? lastBreak : i;
      int trimmed = end;
      while (trimmed > lineStart && cps[trimmed - 1] == ' ') --trimmed;
      lines.push_back({lineStart, trimmed});
      lineStart = end;
      while (lineStart < i && cps[lineStart] == ' ') ++lineStart;
      lastBreak = -1;
      x = 0;
      for (int k = lineStart; k < i; ++k) x += adv(k, lineStart);
      a = adv(i, lineStart);
    }
    x += a;
    if (c == ' ') lastBreak = i + 1;
  }
  lines.push_back({lineStart, count});

  for (size_t li = 0; li < lines.size(); ++li) {
    auto [s, e] = lines[li];
    TextLine line;
    line.firstGlyph = static_cast<int>(out.glyphs.size());
    line.baseline = ascent + lineH * static_cast<float>(li);
    float pen = 0;
    for (int i = s; i < e; ++i) {
      const GlyphInfo& g = font.Glyph(cps[i], px);
      float k = i > s ? font.Kerning(cps[i - 1], cps[i], px) : 0;
      pen += k;
      LayoutGlyph lg;
      lg.codepoint = cps[i];
      lg.penX = pen;
      lg.x = pen + g.xOffset;
      lg.y = line.baseline + g.yOffset;
      // Includes the kerning, so the advances on a line add up to its width.
      lg.advance = g.advance + k;
      lg.line = static_cast<int>(li);
      lg.atlasX = g.atlasX;
      lg.atlasY = g.atlasY;
      lg.width = g.width;
      lg.height = g.height;
      out.glyphs.push_back(lg);
      pen += g.advance;
    }
    line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
    line.width = pen;
    out.width = std::max(out.width, pen);
    out.lines.push_back(line);
  }
  out.height = lineH * static_cast<float>(lines.size());
  for (auto& line : out.lines) {
    float shift = st.alignment == TextAlignment::Center ? -line.width * 0.5f
                  : st.alignment == TextAlignment::Right ? -line.width
                                                         : 0.0f;
    for (int i = 0; i < line.glyphCount; ++i) {
      out.glyphs[line.firstGlyph + i].x += shift;
      out.glyphs[line.firstGlyph + i].penX += shift;
    }
  }
}

Vector2 TextLayout::Measure(Font& font, std::string_view utf8, const TextLayoutSettings& st) {
  TextLayoutResult r;
  Layout(font, utf8, st, r);
  return {r.width, r.height};
}

}  // namespace engine
