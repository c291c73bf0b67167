#pragma once
// Turns a downloaded creative into pictures before anything is cached: an image through
// stb_image, a video through FFmpeg's libraries (its frames scaled down to the card). Both
// refuse oversized pictures and bound the frames kept, so a hostile file costs no more memory
// than a proper one.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Texture2D;
}

namespace game {

struct DecodedVideo {
  std::vector<std::shared_ptr<engine::Texture2D>> frames;
  float framesPerSecond = 30;
};

constexpr int MAX_CREATIVE_SIDE = 4096;  ///< pixels, either side of an image or a video
constexpr int MAX_IMAGE_TEXTURE_SIDE = 512;  ///< a larger image is scaled down to within this

/// None, with `error` set, for bytes that are not a picture stb_image reads or one too large.
/// A picture larger than MAX_IMAGE_TEXTURE_SIDE is scaled down by a whole factor to fit.
std::shared_ptr<engine::Texture2D> DecodeImage(std::string_view bytes, std::string* error);
/// The first `maxFrames` frames, each scaled to fit `maxWidth` × `maxHeight`; no frames and
/// `error` set when the bytes are not a video FFmpeg decodes.
DecodedVideo DecodeVideo(std::string_view bytes, int maxFrames, int maxWidth, int maxHeight, std::string* error);

}  // namespace game
