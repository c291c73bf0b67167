#pragma once
// FFmpeg's libraries, opened the first time a video creative is decoded. Linked into the
// executable they were mapped at start-up with the nearly ninety libraries they pull in (about
// 15 MB resident, 3 MB of it private), in every run, although most runs decode no video.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace game {

/// The FFmpeg calls the creative decoder makes, resolved from the libraries at run time.
struct FfmpegLibrary {
  decltype(&::av_log_set_level) logSetLevel = nullptr;
  decltype(&::av_malloc) avMalloc = nullptr;
  decltype(&::av_free) avFree = nullptr;
  decltype(&::av_freep) avFreep = nullptr;
  decltype(&::av_frame_alloc) frameAlloc = nullptr;
  decltype(&::av_frame_free) frameFree = nullptr;
  decltype(&::av_packet_alloc) packetAlloc = nullptr;
  decltype(&::av_packet_free) packetFree = nullptr;
  decltype(&::av_packet_unref) packetUnref = nullptr;
  decltype(&::avcodec_alloc_context3) codecAllocContext = nullptr;
  decltype(&::avcodec_free_context) codecFreeContext = nullptr;
  decltype(&::avcodec_parameters_to_context) codecParametersToContext = nullptr;
  decltype(&::avcodec_open2) codecOpen = nullptr;
  decltype(&::avcodec_send_packet) codecSendPacket = nullptr;
  decltype(&::avcodec_receive_frame) codecReceiveFrame = nullptr;
  decltype(&::avio_alloc_context) ioAllocContext = nullptr;
  decltype(&::avio_context_free) ioContextFree = nullptr;
  decltype(&::avformat_alloc_context) formatAllocContext = nullptr;
  decltype(&::avformat_open_input) formatOpenInput = nullptr;
  decltype(&::avformat_find_stream_info) formatFindStreamInfo = nullptr;
  decltype(&::avformat_close_input) formatCloseInput = nullptr;
  decltype(&::av_find_best_stream) findBestStream = nullptr;
  decltype(&::av_guess_frame_rate) guessFrameRate = nullptr;
  decltype(&::av_read_frame) readFrame = nullptr;
  decltype(&::sws_getCachedContext) swsGetCachedContext = nullptr;
  decltype(&::sws_scale) swsScale = nullptr;
  decltype(&::sws_freeContext) swsFreeContext = nullptr;

  /// The libraries, opened on the first call and kept for the run; none, with `error` set to
  /// what is missing, where they or one of these calls cannot be found (then every later call
  /// answers the same without trying again).
  static const FfmpegLibrary* Get(std::string* error);
  /// The file names opened, the major versions of the headers this was built with.
  static const char* const SONAMES[4];
};

}  // namespace game
