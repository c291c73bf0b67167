#include "game/services/creative_decoder.h"

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// Kept inside this file: the render module compiles other parts of stb already.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Creatives come from a server: only the two formats a promotion image is sent in are read,
// which keeps stb's less-tried readers (PSD, HDR, PIC, TGA...) away from outside bytes.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/render/texture.h"
#include "game/services/ffmpeg_library.h"

namespace game {

namespace {

std::shared_ptr<engine::Texture2D> FromRgba(const uint8_t* rgba, int w, int h, int stride) {
  auto t = std::make_shared<engine::Texture2D>(w, h);
  t->wrapMode = engine::TextureWrapMode::Clamp;
  t->filterMode = engine::FilterMode::Bilinear;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4;
      // Texture rows start at the bottom.
      t->SetPixel(x, h - 1 - y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
    }
  t->Apply();
  return t;
}

uint32_t ReadBigEndian32(const char* p) {
  auto b = [p](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// A PNG may carry empty image-data chunks; stb's reader copies their zero bytes into a buffer
// it has not made yet (a null pointer), which the compiler may take as proof the buffer exists
// and drop stb's own later null check. Such chunks add nothing to the picture: they are left
// out of a copy before stb sees the file. Anything that is not a PNG, or whose chunks run past
// the end, is passed on as it is for stb to accept or refuse.
std::string_view WithoutEmptyImageData(std::string_view bytes, std::string& copy) {
  static constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  if (bytes.substr(0, 8) != PNG_SIGNATURE) return bytes;
  bool dropped = false;
  size_t kept = 0;  // bytes before this are copied already, or are about to be
  // A chunk: its length and type (8 bytes), its data, a 4-byte check stb does not read (and
  // which may be cut off at the end of the file).
  for (size_t at = 8; at + 8 <= bytes.size();) {
    uint32_t length = ReadBigEndian32(bytes.data() + at);
    if (length > bytes.size() - at - 8) break;
    size_t end = std::min(bytes.size(), at + 12 + static_cast<size_t>(length));
    if (length == 0 && bytes.substr(at + 4, 4) == "IDAT") {
      copy.append(bytes.substr(kept, at - kept));
      kept = end;
      dropped = true;
    }
    at = end;
  }
  if (!dropped) return bytes;
  copy.append(bytes.substr(kept));
  return copy;
}

// stb's JPEG reader builds each Huffman table into arrays of 256 symbols without checking
// that the table's 16 counts add up to no more; a table that says more writes past them.
// Its markers are walked here the way the reader reads them, and such a file is refused.
bool JpegTablesFit(std::string_view bytes) {
  auto byte = [&bytes](size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  // The reader takes any run of fill bytes before the start marker.
  size_t at = 0;
  if (byte(at) != 0xFF) return true;
  while (at < bytes.size() && byte(at) == 0xFF) ++at;
  if (byte(at) != 0xD8) return true;
  ++at;
  while (at + 1 < bytes.size()) {
    if (byte(at) != 0xFF) {  // inside a scan's coded data
      ++at;
      continue;
    }
    unsigned m = byte(at + 1);
    if (m == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {  // no length follows
      at += 2;
      continue;
    }
    if (m == 0xD9) break;
    size_t length = (byte(at + 2) << 8) | byte(at + 3);
    if (m == 0xC4) {
      long left = static_cast<long>(length) - 2;
      size_t p = at + 4;
      while (left > 0) {
        unsigned q = byte(p++);
        if ((q >> 4) > 1 || (q & 15) > 3) break;  // the reader stops here as corrupt
        long n = 0;
        for (int i = 0; i < 16; ++i) n += byte(p++);
        if (n > 256) return false;
        p += static_cast<size_t>(n);
        left -= 17 + n;
      }
    }
    at += 2 + std::max<size_t>(length, 2);
  }
  return true;
}

}  // namespace

std::shared_ptr<engine::Texture2D> DecodeImage(std::string_view bytes, std::string* error) {
  if (bytes.empty() || bytes.size() > (64u << 20)) {
    if (error) *error = "no image bytes, or too many";
    return nullptr;
  }
  std::string copy;
  bytes = WithoutEmptyImageData(bytes, copy);
  if (!JpegTablesFit(bytes)) {
    if (error) *error = "not an image this game reads: a JPEG Huffman table holds more than 256 codes";
    return nullptr;
  }
  int w = 0, h = 0, n = 0;
  auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  // The header is read first, so a huge declared size is refused before any pixel memory.
  if (!stbi_info_from_memory(data, len, &w, &h, &n) || w <= 0 || h <= 0 || w > MAX_CREATIVE_SIDE || h > MAX_CREATIVE_SIDE) {
    if (error) *error = std::string("not an image this game reads: ") + (stbi_failure_reason() ? stbi_failure_reason() : "too large");
    return nullptr;
  }
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!px) {
    if (error) *error = std::string("the image does not decode: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return nullptr;
  }
  // A card shows a few hundred pixels: a large picture is scaled down (box filter) first, so it
  // costs the texture no more than a small one.
  std::shared_ptr<engine::Texture2D> t;
  int step = 1;
  while (w / step > MAX_IMAGE_TEXTURE_SIDE || h / step > MAX_IMAGE_TEXTURE_SIDE) ++step;
  if (step == 1) {
    t = FromRgba(px, w, h, w * 4);
  } else {
    int ow = std::max(1, w / step), oh = std::max(1, h / step);
    std::vector<uint8_t> small(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          unsigned sum = 0;
          for (int dy = 0; dy < step; ++dy)
            for (int dx = 0; dx < step; ++dx)
              sum += px[(static_cast<size_t>(y * step + dy) * static_cast<size_t>(w) + static_cast<size_t>(x * step + dx)) * 4 + static_cast<size_t>(ch)];
          small[(static_cast<size_t>(y) * static_cast<size_t>(ow) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(ch)] =
              static_cast<uint8_t>(sum / static_cast<unsigned>(step * step));
        }
    t = FromRgba(small.data(), ow, oh, ow * 4);
  }
  stbi_image_free(px);
  return t;
}

namespace {

struct MemoryInput {
  std::string_view bytes;
  size_t pos = 0;
};

int ReadPacket(void* opaque, uint8_t* buf, int size) {
  auto* in = static_cast<MemoryInput*>(opaque);
  size_t left = in->bytes.size() - in->pos;
  if (left == 0) return AVERROR_EOF;
  size_t n = std::min(left, static_cast<size_t>(size));
  std::memcpy(buf, in->bytes.data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* in = static_cast<MemoryInput*>(opaque);
  if (whence == AVSEEK_SIZE) return static_cast<int64_t>(in->bytes.size());
  int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(in->pos) : whence == SEEK_END ? static_cast<int64_t>(in->bytes.size()) : 0;
  int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(in->bytes.size())) return -1;
  in->pos = static_cast<size_t>(to);
  return to;
}

// Everything FFmpeg hands out, freed in one place whichever way decoding ends.
struct Decoder {
  const FfmpegLibrary& av;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  ~Decoder() {
    av.swsFreeContext(sws);
    av.packetFree(&packet);
    av.frameFree(&frame);
    av.codecFreeContext(&codec);
    if (fmt) av.formatCloseInput(&fmt);
    if (io) {
      av.avFreep(&io->buffer);
      av.ioContextFree(&io);
    }
  }
};

}  // namespace

DecodedVideo DecodeVideo(std::string_view bytes, int maxFrames, int maxWidth, int maxHeight, std::string* error) {
  DecodedVideo out;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    out.frames.clear();
    return out;
  };
  if (bytes.empty()) return fail("no video bytes");
  std::string missing;
  const FfmpegLibrary* lib = FfmpegLibrary::Get(&missing);
  if (!lib) return fail(missing);
  const FfmpegLibrary& av = *lib;
  // A hostile file makes FFmpeg complain on stderr; the failure is reported here instead.
  static const bool quiet = (av.logSetLevel(AV_LOG_FATAL), true);
  (void)quiet;
  MemoryInput in{bytes, 0};
  Decoder d{av};
  constexpr int IO_BUFFER = 64 << 10;
  auto* buffer = static_cast<unsigned char*>(av.avMalloc(IO_BUFFER));
  if (!buffer) return fail("out of memory");
  d.io = av.ioAllocContext(buffer, IO_BUFFER, 0, &in, ReadPacket, nullptr, Seek);
  if (!d.io) {
    av.avFree(buffer);
    return fail("out of memory");
  }
  d.fmt = av.formatAllocContext();
  if (!d.fmt) return fail("out of memory");
  d.fmt->pb = d.io;
  d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (av.formatOpenInput(&d.fmt, nullptr, nullptr, nullptr) < 0) {
    d.fmt = nullptr;  // freed by the failed open
    return fail("not a video container FFmpeg reads");
  }
  if (av.formatFindStreamInfo(d.fmt, nullptr) < 0) return fail("the video has no readable streams");
  const AVCodec* codec = nullptr;
  int stream = av.findBestStream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return fail("the file holds no video this game decodes");
  AVStream* st = d.fmt->streams[stream];
  d.codec = av.codecAllocContext(codec);
  if (!d.codec || av.codecParametersToContext(d.codec, st->codecpar) < 0 || av.codecOpen(d.codec, codec, nullptr) < 0)
    return fail("the video's codec does not open");
  int w = d.codec->width, h = d.codec->height;
  if (w <= 0 || h <= 0 || w > MAX_CREATIVE_SIDE || h > MAX_CREATIVE_SIDE) return fail("the video's size is out of bounds");
  float scale = std::min({1.0f, static_cast<float>(maxWidth) / static_cast<float>(w), static_cast<float>(maxHeight) / static_cast<float>(h)});
  int ow = std::max(1, static_cast<int>(static_cast<float>(w) * scale)), oh = std::max(1, static_cast<int>(static_cast<float>(h) * scale));
  AVRational rate = av.guessFrameRate(d.fmt, st, nullptr);
  if (rate.num > 0 && rate.den > 0) out.framesPerSecond = std::clamp(static_cast<float>(av_q2d(rate)), 1.0f, 60.0f);
  d.frame = av.frameAlloc();
  d.packet = av.packetAlloc();
  std::vector<uint8_t> rgba(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4);
  auto take = [&]() {
    while (av.codecReceiveFrame(d.codec, d.frame) == 0 && static_cast<int>(out.frames.size()) < maxFrames) {
      d.sws = av.swsGetCachedContext(d.sws, d.frame->width, d.frame->height, static_cast<AVPixelFormat>(d.frame->format), ow, oh,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!d.sws) return false;
      uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {ow * 4, 0, 0, 0};
      av.swsScale(d.sws, d.frame->data, d.frame->linesize, 0, d.frame->height, dst, dstStride);
      out.frames.push_back(FromRgba(rgba.data(), ow, oh, ow * 4));
    }
    return true;
  };
  while (static_cast<int>(out.frames.size()) < maxFrames && av.readFrame(d.fmt, d.packet) >= 0) {
    if (d.packet->stream_index == stream) {
      if (av.codecSendPacket(d.codec, d.packet) < 0) {
        av.packetUnref(d.packet);
        break;
      }
      if (!take()) return fail("the video's frames cannot be converted");
    }
    av.packetUnref(d.packet);
  }
  av.codecSendPacket(d.codec, nullptr);  // flush what the decoder holds back
  take();
  if (out.frames.empty()) return fail("the video has no frame that decodes");
  return out;
}

}  // namespace game
