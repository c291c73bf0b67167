#pragma once
// Asynchronous HTTP for the game's services. Requests run on a few worker threads; their
// answers wait in a queue until the main thread calls DeliverCompleted(), so every callback
// runs on the game's own thread, between frames. Every request is bounded: a connect and read
// time-out, a deadline for the whole exchange and a cap on the body, so a hostile or dead
// server can cost a request its answer but never memory or a frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// The parts of an http(s) URL. Any other scheme is refused.
struct UrlParts {
  std::string scheme;  ///< "http" or "https"
  std::string host;
  int port = 0;        ///< [Limit: 1..65535], the scheme's default when the URL names none
  std::string target;  ///< path and query, "/" when the URL has none
  /// "scheme://host:port", what an httplib client is made from.
  std::string Origin() const;
};

/// False with `error` set for a URL that is empty, not http(s), or has no host or a bad port.
bool ParseUrl(std::string_view url, UrlParts* out, std::string* error);
/// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string UrlEncode(std::string_view text);

struct HttpRequest {
  std::string method = "GET";  ///< "GET" or "POST"
  std::string url;
  std::string body;            ///< POST only
  std::string contentType = "application/json";
  double connectTimeoutSeconds = 5;   ///< [Limit: > 0]
  double readTimeoutSeconds = 10;     ///< [Limit: > 0] one read with no byte arriving
  double totalTimeoutSeconds = 30;    ///< [Limit: > 0] the whole exchange, a trickling server included
  size_t maxBodyBytes = 8u << 20;     ///< [Limit: > 0] a longer answer is cut off and fails
};

struct HttpResponse {
  bool ok = false;   ///< a 2xx answer with its whole body
  int status = 0;    ///< the HTTP status, 0 when none arrived
  std::string body;  ///< empty unless ok
  std::string error; ///< why it failed, for the log
};

class Http {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  /// Starts a request; `done` runs later on the thread that calls DeliverCompleted(). A URL that
  /// is refused (not http(s)) logs a warning and is answered as a failure the same way.
  /// Returns the request's id.
  static uint64_t Send(HttpRequest request, Callback done);
  static uint64_t Get(const std::string& url, Callback done);
  static uint64_t Post(const std::string& url, std::string body, Callback done);
  /// Runs the callbacks of finished requests; call once a frame on the main thread.
  /// Answers how many ran.
  static int DeliverCompleted();
  /// Requests sent and not yet delivered.
  static int Pending();
  /// Tests: delivers answers until none is pending or `seconds` of wall time pass. False on
  /// running out of time.
  static bool WaitAll(double seconds);
  /// Cancels what is in flight (their callbacks never run) and joins the workers. Sending
  /// again starts them anew.
  static void Shutdown();
};

}  // namespace engine
