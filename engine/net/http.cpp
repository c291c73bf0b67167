/*
 * Runs HTTP requests on worker threads and hands the answers back on the thread that collects
 * them. Send queues a job, a worker takes it through Perform and puts the result in a second
 * queue, and DeliverCompleted empties that queue and runs the callbacks. The queues, the counters
 * and the set of clients in use sit in one State behind its mutex. The cancel flag is a separate
 * atomic, so a transfer can poll it without the lock. Workers start with the first accepted
 * request and end in Shutdown.
 */
#include "engine/net/http.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {

std::string UrlParts::Origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

// Fills a local UrlParts and copies it out at the very end, so `out` is untouched on failure.
// `out` may be null when only the verdict matters, as in Send.
bool ParseUrl(std::string_view url, UrlParts* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  size_t sep = url.find("://");
  if (url.empty()) return fail("no URL");
  if (sep == std::string_view::npos) return fail("'" + std::string(url) + "' has no scheme");
  UrlParts p;
  for (char c : url.substr(0, sep)) p.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (p.scheme != "http" && p.scheme != "https") return fail("the scheme '" + p.scheme + "' is not http(s)");
  std::string_view rest = url.substr(sep + 3);
  size_t slash = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, slash);
  p.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (!p.target.empty() && p.target[0] != '/') p.target = "/" + p.target;
  if (size_t frag = p.target.find('#'); frag != std::string::npos) p.target.resize(frag);
  // A user-info part ("user@host") is refused rather than guessed at.
  if (authority.find('@') != std::string_view::npos) return fail("user names in URLs are not accepted");
  std::string_view hostPart = authority;
  std::string_view portPart;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("bad IPv6 host");
    hostPart = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("bad host");
      portPart = authority.substr(close + 2);
    }
  } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    hostPart = authority.substr(0, colon);
    portPart = authority.substr(colon + 1);
  }
  if (hostPart.empty()) return fail("no host");
  p.host = std::string(hostPart);
  p.port = p.scheme == "https" ? 443 : 80;
  if (!portPart.empty()) {
    // Five digits at most keep the sum below within an int: the largest is 99999, which the range
    // check then refuses.
    if (portPart.size() > 5) return fail("bad port");
    int port = 0;
    for (char c : portPart) {
      if (c < '0' || c > '9') return fail("bad port");
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return fail("bad port");
    p.port = port;
  }
  if (out) *out = std::move(p);
  return true;
}

std::string UrlEncode(std::string_view text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because isalnum is undefined for negative values and the shift must give an index
  // from 0 to 15. A space, 0x20, becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

namespace {

// At most this many requests run at once; further ones wait in the queue.
constexpr int WORKERS = 3;

struct Job {
  uint64_t id = 0;
  HttpRequest request;
  Http::Callback done;
};

struct Finished {
  uint64_t id = 0;
  HttpResponse response;
  Http::Callback done;
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  std::deque<Finished> finished;
  std::vector<std::thread> workers;
  std::set<httplib::Client*> active;  ///< clients mid-request, stopped on shutdown
  bool stopping = false;
  // Counts a request from Send until DeliverCompleted takes its answer, so queued, running and
  // finished ones are all in it.
  int pending = 0;
  uint64_t nextId = 1;
};

// Once workers have started, Shutdown must run before the program exits: destroying a thread that
// was not joined terminates the process.
State& S() {
  static State s;
  return s;
}

time_t WholeSeconds(double s) { return static_cast<time_t>(s); }
// The fraction left by WholeSeconds: 2.5 s is set as 2 seconds and 500000 microseconds.
time_t Micros(double s) { return static_cast<time_t>((s - static_cast<double>(WholeSeconds(s))) * 1e6); }

// Blocks the calling worker for the whole exchange. Each failure comes back as text in `error`
// with `ok` left false; `s` is used only to register the client.
HttpResponse Perform(const HttpRequest& rq, const std::atomic<bool>& cancelled, State& s) {
  HttpResponse out;
  UrlParts url;
  if (!ParseUrl(rq.url, &url, &out.error)) return out;
  httplib::Client cli(url.Origin());
  cli.set_connection_timeout(WholeSeconds(rq.connectTimeoutSeconds), Micros(rq.connectTimeoutSeconds));
  cli.set_read_timeout(WholeSeconds(rq.readTimeoutSeconds), Micros(rq.readTimeoutSeconds));
  cli.set_write_timeout(WholeSeconds(rq.readTimeoutSeconds), Micros(rq.readTimeoutSeconds));
  // A redirect could lead to another scheme or host; callers see the 3xx as a failure instead.
  cli.set_follow_location(false);
  if (url.scheme == "https") {
    static const char* CA = "/etc/ssl/certs/ca-certificates.crt";
    std::error_code ec;
    // Without this bundle no path is set, but certificate checking stays on.
    if (std::filesystem::exists(CA, ec)) cli.set_ca_cert_path(CA);
    cli.enable_server_certificate_verification(true);
  }
  // Counted from before the connection is made and compared each time a piece of the body arrives.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(rq.totalTimeoutSeconds));
  std::string body;
  bool tooLong = false, tooSlow = false;
  httplib::Request req;
  req.method = rq.method;
  req.path = url.target;
  if (rq.method == "POST") {
    req.body = rq.body;
    req.set_header("Content-Type", rq.contentType);
  }
  // Runs once the headers are in; returning false ends the exchange.
  req.response_handler = [&](const httplib::Response& r) {
    if (r.has_header("Content-Length")) {
      // Refused before a byte of the body is read.
      unsigned long long len = std::strtoull(r.get_header_value("Content-Length").c_str(), nullptr, 10);
      if (len > rq.maxBodyBytes) {
        tooLong = true;
        return false;
      }
    }
    return !cancelled.load();
  };
  req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
    if (cancelled.load()) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      tooSlow = true;
      return false;
    }
    // Counts the bytes that really arrive, so an answer without a Content-Length is bounded too.
    // The check comes before the append: with a cap of 10 and 8 bytes held, 2 more pass and 3
    // fail.
    if (body.size() + n > rq.maxBodyBytes) {
      tooLong = true;
      return false;
    }
    body.append(data, n);
    return true;
  };
  {
    std::lock_guard lock(s.mutex);
    // Lets Shutdown stop this client from another thread. It is erased under the same lock before
    // `cli` goes out of scope, so Shutdown finds no dead pointer in the set.
    s.active.insert(&cli);
  }
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  bool sent = cli.send(req, res, err);
  {
    std::lock_guard lock(s.mutex);
    s.active.erase(&cli);
  }
  // The two flags are tested before `sent`, because a handler that returns false also makes send
  // fail, with a general error that would hide the real reason.
  if (tooLong) {
    out.error = "the answer is longer than " + std::to_string(rq.maxBodyBytes) + " bytes";
    return out;
  }
  if (tooSlow) {
    out.error = "the answer took longer than the time allowed";
    return out;
  }
  if (!sent) {
    out.error = cancelled.load() ? "cancelled" : httplib::to_string(err);
    return out;
  }
  out.status = res.status;
  // The status is kept for the caller, but the body of such an answer is dropped.
  if (res.status < 200 || res.status > 299) {
    out.error = "HTTP status " + std::to_string(res.status);
    return out;
  }
  out.ok = true;
  out.body = std::move(body);
  return out;
}

// One flag for all requests: Shutdown sets it and Send clears it when it starts new workers.
std::atomic<bool>& Cancelled() {
  static std::atomic<bool> c{false};
  return c;
}

void WorkerLoop() {
  State& s = S();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
      // Stopping wins over waiting jobs, so what is still queued is not run.
      if (s.stopping) return;
      job = std::move(s.queue.front());
      s.queue.pop_front();
    }
    // Called without the lock, so other workers and the main thread go on during the transfer.
    HttpResponse r = Perform(job.request, Cancelled(), s);
    std::lock_guard lock(s.mutex);
    if (s.stopping) return;
    s.finished.push_back({job.id, std::move(r), std::move(job.done)});
  }
}

}  // namespace

uint64_t Http::Send(HttpRequest request, Callback done) {
  State& s = S();
  std::string why;
  bool refused = !ParseUrl(request.url, nullptr, &why);
  // Logged outside the lock: a log listener may well send a request of its own.
  if (refused) Log::Warning("http: refused '" + request.url + "': " + why);
  std::lock_guard lock(s.mutex);
  uint64_t id = s.nextId++;
  ++s.pending;
  if (refused) {
    // Answered like any other failure, so callers have one path.
    HttpResponse r;
    r.error = why;
    s.finished.push_back({id, std::move(r), std::move(done)});
    return id;
  }
  // Empty before the first accepted request and again after Shutdown. Both flags are cleared
  // before the threads start, or they would quit at once.
  if (s.workers.empty()) {
    s.stopping = false;
    Cancelled() = false;
    for (int i = 0; i < WORKERS; ++i) s.workers.emplace_back(WorkerLoop);
  }
  s.queue.push_back({id, std::move(request), std::move(done)});
  s.wake.notify_one();
  return id;
}

uint64_t Http::Get(const std::string& url, Callback done) {
  HttpRequest r;
  r.url = url;
  return Send(std::move(r), std::move(done));
}

uint64_t Http::Post(const std::string& url, std::string body, Callback done) {
  HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.body = std::move(body);
  return Send(std::move(r), std::move(done));
}

int Http::DeliverCompleted() {
  State& s = S();
  {
    // Asked every frame, mostly with nothing done: an empty queue allocates, so none is made.
    std::lock_guard lock(s.mutex);
    if (s.finished.empty()) return 0;
  }
  std::deque<Finished> ready;
  {
    std::lock_guard lock(s.mutex);
    // Takes the whole batch at once. Answers that arrive while the callbacks run, such as that of
    // a refused URL sent from one, wait for the next call, and Pending() no longer counts this
    // batch.
    ready.swap(s.finished);
    s.pending -= static_cast<int>(ready.size());
  }
  // Outside the lock: a callback may send the next request.
  for (Finished& f : ready)
    if (f.done) f.done(f.response);
  return static_cast<int>(ready.size());
}

int Http::Pending() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.pending;
}

bool Http::WaitAll(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Pending() > 0) {
    // The clock is read only when nothing was delivered, so callbacks that keep sending requests
    // can stretch the wait past `seconds`.
    if (DeliverCompleted() == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void Http::Shutdown() {
  State& s = S();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
    Cancelled() = true;
    // Breaks off a blocking transfer, so the join below need not wait for its time-outs.
    for (httplib::Client* c : s.active) c->stop();
    workers.swap(s.workers);
    s.wake.notify_all();
  }
  // Joined without the lock, since a worker needs the mutex to unregister its client and to see
  // `stopping`; holding it here would deadlock.
  for (std::thread& t : workers) t.join();
  std::lock_guard lock(s.mutex);
  // Cleared only after the join, when no old worker can add to them. The callbacks are destroyed
  // without being called.
  s.queue.clear();
  s.finished.clear();
  s.active.clear();
  s.pending = 0;
  s.stopping = false;
}

}  // namespace engine
