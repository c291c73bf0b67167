/*
 * Checks a link with ParseUrl, then passes it to the installed handler or, when there is none, to
 * an xdg-open child process. A detached thread collects that child, so the caller never waits on
 * it.
 */
#include "engine/device/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/net/http.h"

extern char** environ;

namespace engine {
namespace {
std::function<void(const std::string&)>& Handler() {
  static std::function<void(const std::string&)> h;
  return h;
}
}  // namespace

bool UrlOpener::OpenURL(const std::string& url) {
  std::string why;
  if (!ParseUrl(url, nullptr, &why)) {
    Log::Warning("open link: refused '" + url + "': " + why);
    return false;
  }
  if (Handler()) {
    Handler()(url);
    return true;
  }
  std::string prog = "xdg-open";
  std::string arg = url;
  // The spawn call wants writable char pointers, so the arguments live in local strings; the null
  // entry ends the list.
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning("open link: xdg-open could not start");
    return false;
  }
  // Reaped off the main thread: xdg-open may wait on the browser it starts.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  // Only the start is known here: the exit status is read and dropped.
  return true;
}

void UrlOpener::SetHandler(std::function<void(const std::string&)> handler) { Handler() = std::move(handler); }

}  // namespace engine
