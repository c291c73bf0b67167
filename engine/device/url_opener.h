#pragma once
// Opens a link in the desktop's browser or store: xdg-open run with the URL as its one
// argument (an argument vector, never a shell), and only for http(s) links.
#include <functional>
#include <string>

namespace engine {

class UrlOpener {
 public:
  /// False, with a warning logged, for a link that is not http(s) or when xdg-open cannot start.
  static bool OpenURL(const std::string& url);
  /// Receives the links instead of xdg-open (tests); none restores xdg-open.
  static void SetHandler(std::function<void(const std::string&)> handler);
};

}  // namespace engine
