/*
 * Opens four FFmpeg shared libraries at run time and fills a table of function pointers from them,
 * all or nothing. Get runs Load once; Load opens the libraries in SONAMES order, then looks up
 * each function. The stored result, a full table or an error text, answers every later call.
 */
#include "game/services/ffmpeg_library.h"

#include <dlfcn.h>

#include <memory>

namespace game {

// The major is part of the name because the pointer types come from the same headers: with a major
// of 58, avutil becomes libavutil.so.58.
#define HH_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
// Dependencies first, so each later one finds the earlier ones already in.
const char* const FfmpegLibrary::SONAMES[4] = {
    HH_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), HH_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    HH_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), HH_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
#undef HH_SONAME

namespace {

struct Loaded {
  std::unique_ptr<FfmpegLibrary> library;
  std::string error;
};

Loaded Load() {
  Loaded out;
  void* handles[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Never closed: FFmpeg keeps global state (codec lists, log level) for the process.
    handles[i] = dlopen(FfmpegLibrary::SONAMES[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      // dlerror clears its message when read, so it is called once and kept.
      const char* why = dlerror();
      out.error = std::string("video creatives need FFmpeg: ") + (why ? why : FfmpegLibrary::SONAMES[i]);
      return out;
    }
  }
  auto lib = std::make_unique<FfmpegLibrary>();
  bool ok = true;
  // The cast takes its type from the field passed in. After a first miss the lookups go on, but ok
  // keeps that first error from being overwritten.
  auto find = [&](auto& fn, int from, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handles[from], name));
    if (!fn && ok) {
      ok = false;
      out.error = std::string("video creatives need FFmpeg's ") + name + ", which " + FfmpegLibrary::SONAMES[from] +
                  " does not have";
    }
  };
  // Indices into handles and SONAMES alike, so they must follow the order of that array.
  constexpr int UTIL = 0, SWS = 1, CODEC = 2, FORMAT = 3;
  find(lib->logSetLevel, UTIL, "av_log_set_level");
  find(lib->avMalloc, UTIL, "av_malloc");
  find(lib->avFree, UTIL, "av_free");
  find(lib->avFreep, UTIL, "av_freep");
  find(lib->frameAlloc, UTIL, "av_frame_alloc");
  find(lib->frameFree, UTIL, "av_frame_free");
  find(lib->packetAlloc, CODEC, "av_packet_alloc");
  find(lib->packetFree, CODEC, "av_packet_free");
  find(lib->packetUnref, CODEC, "av_packet_unref");
  find(lib->codecAllocContext, CODEC, "avcodec_alloc_context3");
  find(lib->codecFreeContext, CODEC, "avcodec_free_context");
  find(lib->codecParametersToContext, CODEC, "avcodec_parameters_to_context");
  find(lib->codecOpen, CODEC, "avcodec_open2");
  find(lib->codecSendPacket, CODEC, "avcodec_send_packet");
  find(lib->codecReceiveFrame, CODEC, "avcodec_receive_frame");
  find(lib->ioAllocContext, FORMAT, "avio_alloc_context");
  find(lib->ioContextFree, FORMAT, "avio_context_free");
  find(lib->formatAllocContext, FORMAT, "avformat_alloc_context");
  find(lib->formatOpenInput, FORMAT, "avformat_open_input");
  find(lib->formatFindStreamInfo, FORMAT, "avformat_find_stream_info");
  find(lib->formatCloseInput, FORMAT, "avformat_close_input");
  find(lib->findBestStream, FORMAT, "av_find_best_stream");
  find(lib->guessFrameRate, FORMAT, "av_guess_frame_rate");
  find(lib->readFrame, FORMAT, "av_read_frame");
  find(lib->swsGetCachedContext, SWS, "sws_getCachedContext");
  find(lib->swsScale, SWS, "sws_scale");
  find(lib->swsFreeContext, SWS, "sws_freeContext");
  // One missing function leaves library null, so a caller holding a table need not test each
  // pointer.
  if (ok) out.library = std::move(lib);
  return out;
}

}  // namespace

const FfmpegLibrary* FfmpegLibrary::Get(std::string* error) {
  // Initialised once even if threads race here. The static owns the table, so callers must not
  // delete it.
  static const Loaded loaded = Load();
  if (!loaded.library && error) *error = loaded.error;
  return loaded.library.get();
}

}  // namespace game
