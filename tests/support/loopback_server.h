#pragma once
// An HTTP server on 127.0.0.1 and a port the system picks, run on its own thread for the
// length of one test. Handlers are httplib's; `Release()` lets handlers that wait on it end,
// so a test of a stalled server can finish without waiting out the stall.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }
  httplib::Server& server() { return server_; }

  /// Binds and serves; answers false when no port could be bound.
  bool Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return server_.is_running();
  }
  void Stop() {
    Release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string Url(const std::string& target = "") const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

  /// Handlers of a stalled answer wait for this (bounded by `maxSeconds`).
  void WaitForRelease(double maxSeconds = 10) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (!released_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Release() { released_ = true; }
  bool released() const { return released_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> released_{false};
};

}  // namespace testsupport
