/*
 * Runs the HTTP client against a loopback server whose routes answer normally, redirect, send too
 * much, stall or trickle, and checks URL parsing and encoding without a server. Workers carry out
 * the requests, but callbacks wait until the test thread collects them, which the fixture's Fetch
 * turns into one blocking call. Teardown releases the waiting handlers and then shuts the client
 * down, so the next test starts with no request in flight.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "support/loopback_server.h"

using engine::Http;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

struct HttpTest : ::testing::Test {
  testsupport::LoopbackServer srv;
  void SetUp() override {
    auto& s = srv.server();
    s.Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hi there", "text/plain"); });
    s.Post("/echo", [](const httplib::Request& q, httplib::Response& r) { r.set_content("got:" + q.body, "text/plain"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    s.Get("/redirect", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("file:///etc/passwd"); });
    // A gigabyte announced in the headers.
    s.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
      // The server calls the provider again until the announced length is sent, so each call hands
      // over at most 64 KiB.
      r.set_content_provider(size_t{1} << 30, "application/octet-stream", [](size_t, size_t len, httplib::DataSink& sink) {
        std::string chunk(std::min<size_t>(len, 65536), 'x');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // An endless body with no length given: only the client's cap stops it.
    s.Get("/endless", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        std::string chunk(65536, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& r) {
      // The handler waits before it sets anything, so the client receives no answer at all while
      // the server is unreleased.
      srv.WaitForRelease();
      r.set_content("late", "text/plain");
    });
    // A byte at a time, each well inside the read time-out: only the overall deadline ends it.
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        // Returning false ends the stream, so releasing the server also frees this handler.
        if (srv.released()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return sink.write("z", 1);
      });
    });
    ASSERT_TRUE(srv.Start());
  }
  void TearDown() override {
    // Release comes first, so that a handler still waiting or trickling can finish before the
    // client and the server go away.
    srv.Release();
    Http::Shutdown();
  }

  HttpResponse Fetch(HttpRequest rq, double waitSeconds = 10) {
    HttpResponse got;
    bool called = false;
    // The callback writes to locals of this call, so it has to run before Fetch returns. WaitAll
    // runs it on this same thread, which is why the two variables need no lock.
    Http::Send(std::move(rq), [&](const HttpResponse& r) {
      got = r;
      called = true;
    });
    EXPECT_TRUE(Http::WaitAll(waitSeconds));
    EXPECT_TRUE(called);
    return got;
  }
};

TEST_F(HttpTest, AnswersArriveOnlyWhenTheMainThreadCollectsThem) {
  std::thread::id caller;
  std::string body;
  Http::Get(srv.Url("/hello"), [&](const HttpResponse& r) {
    caller = std::this_thread::get_id();
    body = r.body;
  });
  // However long the worker takes, nothing runs until this thread asks.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(body, "");
  // The request counts as pending until its callback has been delivered, even if the worker
  // finished long ago.
  EXPECT_EQ(Http::Pending(), 1);
  ASSERT_TRUE(Http::WaitAll(5));
  EXPECT_EQ(body, "hi there");
  EXPECT_EQ(caller, std::this_thread::get_id());
  EXPECT_EQ(Http::Pending(), 0);
}

TEST_F(HttpTest, PostSendsItsBody) {
  HttpRequest rq;
  rq.method = "POST";
  rq.url = srv.Url("/echo");
  rq.body = R"({"a":1})";
  HttpResponse r = Fetch(rq);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, R"(got:{"a":1})");
}

TEST_F(HttpTest, HostileOrBrokenAnswersFailWithinTheirBounds) {
  struct Case {
    const char* target;
    const char* errorPart;
  };
  // A redirect is reported as a failure with its 302 status; the client does not go on to the
  // address it names.
  const Case cases[] = {
      {"/missing", "404"},
      {"/redirect", "302"},
      {"/huge", "longer than"},
      {"/endless", "longer than"},
      {"/stall", ""},
      {"/trickle", "longer than the time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HttpRequest rq;
    rq.url = srv.Url(c.target);
    // The cap is 1 MiB. /huge announces 1024 times that, and /endless goes over it with its
    // seventeenth chunk, since 16 × 65536 is exactly 1048576.
    rq.maxBodyBytes = 1 << 20;
    // The read time-out covers a silence: /stall runs into it, while /trickle sends a byte about
    // every 40 ms and lasts until the total of 0.6 s.
    rq.readTimeoutSeconds = 0.3;
    rq.totalTimeoutSeconds = 0.6;
    auto start = std::chrono::steady_clock::now();
    HttpResponse r = Fetch(rq);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(r.ok);
    // What had arrived before the cap or the deadline is not handed over as a partial body.
    EXPECT_TRUE(r.body.empty());
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    // Generous against a loaded machine, far below the stall's 10 s or a gigabyte's read.
    EXPECT_LT(took, 5.0);
  }
}

TEST_F(HttpTest, OtherSchemesAreRefusedWithAWarning) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", ""}) {
    SCOPED_TRACE(url);
    // A new capture for each address, so a warning from an earlier one cannot satisfy the check.
    // Fetch also demands a callback, so a refusal must be delivered like an answer.
    engine::LogCapture log;
    HttpRequest rq;
    rq.url = url;
    HttpResponse r = Fetch(rq, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "refused"));
  }
}

TEST_F(HttpTest, NoServerListeningIsAFailureNotAHang) {
  srv.Stop();
  HttpRequest rq;
  rq.url = srv.Url("/hello");
  rq.connectTimeoutSeconds = 0.5;
  HttpResponse r = Fetch(rq);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpTest, ShutdownDropsWhatIsInFlightWithoutCallingBack) {
  bool called = false;
  HttpRequest rq;
  rq.url = srv.Url("/stall");
  Http::Send(rq, [&](const HttpResponse&) { called = true; });
  // Gives a worker time to pick the request up, so that Shutdown meets one already under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  srv.Release();
  Http::Shutdown();
  // An answer that had survived the shutdown would be delivered here and set the flag.
  Http::DeliverCompleted();
  EXPECT_FALSE(called);
  EXPECT_EQ(Http::Pending(), 0);
  // And the workers come back for the next request.
  HttpRequest again;
  again.url = srv.Url("/hello");
  EXPECT_EQ(Fetch(again).body, "hi there");
}

TEST_F(HttpTest, ShutdownDoesNotWaitOutAStalledServer) {
  HttpRequest rq;
  rq.url = srv.Url("/stall");
  // With 30 s allowed for reading and the server not released before teardown, returning within 3
  // s means that Shutdown cut the wait short.
  rq.readTimeoutSeconds = 30;
  Http::Send(rq, [](const HttpResponse&) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = std::chrono::steady_clock::now();
  Http::Shutdown();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
}

TEST(UrlTest, ParsesHttpAndRefusesTheRest) {
  struct Case {
    const char* url;
    bool ok;
    const char* origin;
    const char* target;
  };
  // The scheme is matched in either case, a missing port becomes 80 or 443, and the fragment is
  // dropped. A query straight after the host gets a slash, so ?q=1 becomes /?q=1. Ports must lie
  // in 1 to 65535, which rules out 0 and 70000.
  const Case cases[] = {
      {"http://example.org", true, "http://example.org:80", "/"},
      {"HTTPS://example.org/a/b?c=d#frag", true, "https://example.org:443", "/a/b?c=d"},
      {"http://127.0.0.1:2688/api/cross_promotion?PackageName=x&Platform=0", true, "http://127.0.0.1:2688",
       "/api/cross_promotion?PackageName=x&Platform=0"},
      {"http://[::1]:8080/x", true, "http://::1:8080", "/x"},
      {"http://host?q=1", true, "http://host:80", "/?q=1"},
      {"file:///etc/passwd", false, "", ""},
      {"ftp://host/", false, "", ""},
      {"example.org/path", false, "", ""},
      {"http://", false, "", ""},
      {"http://host:0/", false, "", ""},
      {"http://host:70000/", false, "", ""},
      {"http://host:8a/", false, "", ""},
      {"http://user@host/", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    engine::UrlParts p;
    std::string error;
    ASSERT_EQ(engine::ParseUrl(c.url, &p, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(p.Origin(), c.origin);
    EXPECT_EQ(p.target, c.target);
  }
}

TEST(UrlTest, EncodesEverythingButTheUnreserved) {
  EXPECT_EQ(engine::UrlEncode("com.maker.game"), "com.maker.game");
  // Escaping works on bytes: é is two bytes in UTF-8 and becomes %C3%A9. The slash is escaped too,
  // so this suits a single value and not a whole path.
  EXPECT_EQ(engine::UrlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(engine::UrlEncode("Aa0-._~"), "Aa0-._~");
}

}  // namespace
