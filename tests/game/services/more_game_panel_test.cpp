/*
 * Runs the promotion panel from list request to clickable card against a loopback HTTP server, and
 * feeds the creative decoder and the list parser bytes of its own. The fixture's server answers
 * the app list from `list` and creatives by file name, counting requests as it goes. A panel test
 * fills `list` and calls Open, which builds a canvas, attaches and shows a panel and waits for its
 * requests; the test then looks at cards, preferences and cached files. The panels share the
 * static MoreGamePanel::data, so a test that needs the list read afresh resets it before the next
 * Open.
 */
#include "game/services/more_game_panel.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <link.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "engine/core/log.h"
#include "engine/device/url_opener.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "game/services/creative_decoder.h"
#include "services_fixture.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;

namespace {

using game::AppInfoItemState;
using game::MoreGamePanel;

// Encodes a picture of one colour in memory: rows are packed at three bytes a pixel, so the stride
// is w * 3, and stb hands its output to a captureless lambda that appends it to `out` through the
// context pointer. Equal arguments give equal bytes, which lets the cache test compare a file on
// disk with a fresh call.
std::string Png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 3));
  for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  std::string out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size)); },
                         &out, w, h, 3, px.data(), w * 3);
  return out;
}

// Whether FFmpeg's libraries are mapped into this process; taken once before any test runs too.
bool FfmpegMapped() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        // The loader may report an object without a name, and a string_view must not be built from
        // a null pointer.
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        // The leading slash ties the match to the start of the file name, while the open end also
        // accepts a version suffix after ".so".
        if (name.find("/libavformat.so") != name.npos || name.find("/libavcodec.so") != name.npos)
          *static_cast<bool*>(out) = true;
        // Zero tells dl_iterate_phdr to go on to the next object; a non-zero value would end the
        // walk.
        return 0;
      },
      &found);
  return found;
}
// Initialised before main, so no test can have decoded a video yet. A value taken inside a test
// would depend on which tests ran before it.
const bool FFMPEG_MAPPED_AT_START = FfmpegMapped();

// A short H.264 clip made by the ffmpeg tool, once; empty where the tool is missing.
const std::string& Clip() {
  // The static local makes the tool run once per process, even when the first call comes from a
  // server thread, and keeps the returned reference valid until exit.
  static std::string bytes = [] {
    std::string path = std::string(HH_BINARY_DIR) + "/promo_test_clip.mp4";
    // One second at ten frames a second gives about ten frames of 160 x 90. The video test counts
    // on that width and on at least five frames.
    std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x90:rate=10:duration=1 -c:v libx264 "
                      "-pix_fmt yuv420p " + path + " </dev/null >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// One element of the "App" array as JSON text. In these tests type 0 is a picture, 1 a GIF and 2 a
// video. The default id 7 is where cache names such as "com.maker.a7" get their last digit.
std::string Entry(const std::string& pkg, int type, const std::string& creative, int version = 1, int id = 7) {
  nlohmann::json e = {{"Version", version}, {"Id", id}, {"PackageName", pkg}, {"Name", "Name of " + pkg},
                      {"Description", "About " + pkg}, {"Url", "https://store.example/app?id=" + pkg},
                      {"Creative", creative}, {"Type", type}};
  return e.dump();
}

// Joins entries that are already JSON text, with a comma before each but the first; an empty
// vector gives a valid empty "App" array.
std::string List(const std::vector<std::string>& entries) {
  std::string s = R"({"PackageName":"com.hidehunt.game","Platform":0,"App":[)";
  for (size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + entries[i];
  return s + "]}";
}

// The server's handlers run on other threads than the test, so `mutex` guards the request counts
// that they raise and Hits reads.
struct PanelTest : servicestest::ServicesFixture {
  testsupport::LoopbackServer srv;
  std::mutex mutex;
  std::string list;                  ///< what /api/cross_promotion answers
  std::map<std::string, int> hits;   ///< requests by path
  std::string lastQuery;
  std::unique_ptr<engine::UiSystem> ui;
  // Held by pointer so that the references Open returned stay valid when a later Open makes the
  // vector grow.
  std::vector<std::unique_ptr<MoreGamePanel>> panels;

  void SetUp() override {
    ServicesFixture::SetUp();
    MoreGamePanel::data.reset();
    // Short limits, so that the endless and the stalled creative give up soon enough for the
    // ten-second bound in the test that requests both. They are static members, hence set anew for
    // each test.
    game::AppInfoItem::downloadTimeoutSeconds = 1.5;
    game::AppInfoItem::readTimeoutSeconds = 0.5;
    auto& s = srv.server();
    s.Get("/api/cross_promotion", [this](const httplib::Request& q, httplib::Response& r) {
      std::lock_guard lock(mutex);
      ++hits["/api/cross_promotion"];
      // Put together from the decoded parameters in a fixed order, so the comparison does not
      // depend on how the client ordered or escaped them.
      lastQuery = "PackageName=" + q.get_param_value("PackageName") + "&Platform=" + q.get_param_value("Platform");
      r.set_content(list, "application/json");
    });
    s.Get(R"(/c/(.*))", [this](const httplib::Request& q, httplib::Response& r) {
      std::string name = q.matches[1];
      {
        // The lock covers only the count. Were it held for the whole handler, the "stall" branch
        // would keep it while waiting, and Hits and the list handler would block with it.
        std::lock_guard lock(mutex);
        ++hits["/c/" + name];
      }
      if (name == "red.png") r.set_content(Png(8, 4, 255, 0, 0), "image/png");
      else if (name == "blue.png") r.set_content(Png(8, 4, 0, 0, 255), "image/png");
      else if (name == "clip.mp4") r.set_content(Clip(), "video/mp4");
      else if (name == "garbage.png") r.set_content("<html>not a picture</html>", "image/png");
      else if (name == "huge") {
        // Announces 1 GiB but makes it in pieces of at most 64 KiB, so the test never holds the
        // body in memory. A failed write, as when the client hangs up, returns false and ends the
        // stream.
        r.set_content_provider(size_t{1} << 30, "image/png", [](size_t, size_t len, httplib::DataSink& sink) {
          std::string chunk(std::min<size_t>(len, 65536), 'x');
          return sink.write(chunk.data(), chunk.size());
        });
      } else if (name == "stall") {
        srv.WaitForRelease();
      } else {
        r.status = 404;
      }
    });
    // The routes are in place before the server starts, and its address is asked for only
    // afterwards. If this assertion fails, the rest of SetUp is skipped and `ui` stays null, which
    // TearDown copes with.
    ASSERT_TRUE(srv.Start());
    engine::Settings::Set("promo_url", srv.Url());
    engine::Settings::Set("package_name", "com.hidehunt.game");
    ui = std::make_unique<engine::UiSystem>();
  }
  // The order matters: stalled handlers are let go first, and the panels go before the UI system
  // that owns the canvases they are attached to. The static list and the URL handler would outlive
  // the test, and the handler may hold references to a test's locals.
  void TearDown() override {
    srv.Release();
    panels.clear();
    ui.reset();
    MoreGamePanel::data.reset();
    engine::UrlOpener::SetHandler(nullptr);
    ServicesFixture::TearDown();
  }
  std::string C(const std::string& name) { return srv.Url("/c/" + name); }
  /// A panel on a layout of `cards` cards, shown and its downloads settled.
  MoreGamePanel& Open(int cards = 3) {
    // For two cards this gives the groups card0 and card1; card0 holds the button card0Ads, which
    // in turn holds card0Icon, card0Name and card0Des.
    nlohmann::json widgets = nlohmann::json::array();
    for (int i = 0; i < cards; ++i) {
      std::string n = "card" + std::to_string(i);
      widgets.push_back({{"name", n}, {"type", "group"}, {"children", {{{"name", n + "Ads"}, {"type", "button"}, {"children", {
          {{"name", n + "Icon"}, {"type", "image"}}, {{"name", n + "Name"}, {"type", "text"}}, {{"name", n + "Des"}, {"type", "text"}}}}}}}});
    }
    widgets.push_back({{"name", "title"}, {"type", "text"}, {"text", "more"}});
    // Numbered by the panels opened so far, so a second Open in the same test gets the screen
    // "MoreGamePanel1" beside "MoreGamePanel0".
    nlohmann::json layout = {{"screen", "MoreGamePanel" + std::to_string(panels.size())}, {"widgets", widgets}};
    std::string error;
    auto canvas = engine::LoadCanvas(layout, "test", error);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return a reference.
    EXPECT_TRUE(canvas) << error;
    // The canvas moves into the UI system, which owns it from here on; only the returned pointer
    // may be used to reach it.
    engine::Canvas* c = ui->Add(std::move(canvas));
    auto p = std::make_unique<MoreGamePanel>();
    p->Attach(*c);
    p->Show(true, false);
    Settle();
    panels.push_back(std::move(p));
    return *panels.back();
  }
  void Settle() { EXPECT_TRUE(engine::Http::WaitAll(15)); }
  int Hits(const std::string& path) {
    std::lock_guard lock(mutex);
    return hits[path];
  }
  // A card counts only if its own object is on and its button is active along with the button's
  // parents. An active card whose button is off, as with a GIF entry, is left out. Names come in
  // card order, which a random draw changes, so compare them sorted or as a set.
  static std::vector<std::string> Shown(const MoreGamePanel& p) {
    std::vector<std::string> out;
    for (auto& c : p.listGames)
      if (c->card->activeSelf() && c->gAds->activeInHierarchy()) out.push_back(c->config->PackageName);
    return out;
  }
  // Every file under the test's data folder that is not in the promotion cache (the save is
  // in memory here; the event log and the analytics queue are the test's own).
  std::vector<std::string> FilesOutsideTheCache() {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dataDir)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), dataDir).string();
      // rfind with position 0 can match only at the very start, so this is a prefix test:
      // "AppPromotion/Image/GOLD7" is skipped, while the same folder name deeper in a path is not.
      if (rel.rfind("AppPromotion/", 0) != 0 && rel != "events.jsonl") out.push_back(rel);
    }
    return out;
  }
};

TEST_F(PanelTest, TheRequestKeepsItsPathAndQueryWithTheServerFromTheSettings) {
  struct Case {
    const char* promoUrl;
    const char* expected;
  };
  const Case cases[] = {
      {"http://promo.example:2688", "http://promo.example:2688/api/cross_promotion?PackageName=com.hidehunt.game&Platform=0"},
      {"https://promo.example/ignored?x=1", "https://promo.example:443/api/cross_promotion?PackageName=com.hidehunt.game&Platform=0"},
      {"file:///etc/passwd", ""},
      {"promo.example:2688", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.promoUrl);
    engine::Settings::Set("promo_url", c.promoUrl);
    engine::LogCapture log;
    EXPECT_EQ(MoreGamePanel::RequestUrl(), c.expected);
    // A warning is due only when an address was given and turned down. An empty setting also
    // yields an empty URL, but silently.
    EXPECT_EQ(log.Contains(engine::LogSeverity::Warning, "promo_url"), *c.expected == 0 && *c.promoUrl != 0);
  }
  engine::Settings::Set("package_name", "a b&c");
  engine::Settings::Set("promo_url", "http://h:1");
  // The ampersand has to become %26, or the server would read "c" as a parameter of its own.
  EXPECT_EQ(MoreGamePanel::RequestUrl(), "http://h:1/api/cross_promotion?PackageName=a%20b%26c&Platform=0");
}

TEST_F(PanelTest, InstalledAppsAreLeftOutAndCardsNeverRepeat) {
  engine::Settings::Set("installedApps", nlohmann::json::array({"com.maker.b"}));
  list = List({Entry("com.maker.a", 0, C("red.png")), Entry("com.maker.b", 0, C("red.png")), Entry("com.maker.c", 0, C("blue.png"))});
  MoreGamePanel& p = Open(4);
  EXPECT_EQ(lastQuery, "PackageName=com.hidehunt.game&Platform=0");
  std::set<std::string> seen;
  // Three entries less the installed one leave two apps for four cards, so each draw must show two
  // different apps and hide two cards. Repeating the draw gives a duplicate or the installed app
  // many chances to turn up, and lets both apps be seen.
  for (int draw = 0; draw < 30; ++draw) {
    p.HandleData();
    Settle();
    auto shown = Shown(p);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    for (auto& s : shown) {
      EXPECT_NE(s, "com.maker.b");
      seen.insert(s);
    }
    int hidden = 0;
    for (auto& c : p.listGames) hidden += !c->card->activeSelf();
    EXPECT_EQ(hidden, 2);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"com.maker.a", "com.maker.c"}));
  // The pictures are the creatives, decoded.
  for (auto& c : p.listGames)
    if (c->card->activeSelf()) {
      ASSERT_TRUE(c->Icon->texture);
      engine::Color px = c->Icon->texture->GetPixel(0, 0);
      // App a has the red picture and app c the blue one, so the channel checked also proves that
      // a card's picture belongs to the app it names.
      EXPECT_EQ(c->config->PackageName == "com.maker.a" ? px.r : px.b, 1.0f);
    }
}

TEST_F(PanelTest, TheHeadingShowsOnlyOverACardThatShows) {
  std::string error;
  auto lose = engine::LoadCanvas(nlohmann::json{{"screen", "UiLose"}, {"widgets", nlohmann::json::array()}}, "test", error);
  ASSERT_TRUE(lose) << error;
  engine::Canvas* endScreen = ui->Add(std::move(lose));
  ui->Show(*endScreen, true);
  struct Case {
    const char* creative;
    bool heading;
  } cases[] = {{"missing.png", false}, {"red.png", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.creative);
    MoreGamePanel::data.reset();
    list = List({Entry("com.maker.a", 0, C(k.creative))});
    MoreGamePanel& p = Open(2);
    p.OnUpdate(0.1f);
    // Without this, a panel that was hidden altogether would pass the case that expects no
    // heading.
    ASSERT_TRUE(p.IsShow());
    EXPECT_EQ(p.title->activeSelf(), k.heading);
  }
}

TEST_F(PanelTest, AGifEntryTakesACardThatNeverShows) {
  list = List({Entry("com.maker.gif", 1, C("red.png"))});
  MoreGamePanel& p = Open(1);
  auto& card = *p.listGames[0];
  EXPECT_TRUE(card.card->activeSelf());
  EXPECT_FALSE(card.gAds->activeSelf());
  EXPECT_EQ(card.nowState, AppInfoItemState::None);
  // The address does lead to a picture, so the zero shows that the entry's type alone kept it from
  // being requested.
  EXPECT_EQ(Hits("/c/red.png"), 0);
}

TEST_F(PanelTest, CreativesAreCachedPerVersionAndANewVersionIsFetchedAgain) {
  list = List({Entry("com.maker.a", 0, C("red.png"), 1, 7)});
  Open(1);
  EXPECT_EQ(Hits("/c/red.png"), 1);
  // The file is named by package and id, "com.maker.a" + 7, without the version, which is kept in
  // a preference. That is why version 2 lands on the same path and has to replace the file.
  fs::path file = dataDir / "AppPromotion" / "Image" / "com.maker.a7";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Promo.CreativeVersion.com.maker.a", -1), 1);
  // The same version in a later run: read from the cache, not the server.
  MoreGamePanel::data.reset();
  MoreGamePanel& again = Open(1);
  EXPECT_EQ(Hits("/c/red.png"), 1);
  EXPECT_EQ(again.listGames[0]->nowState, AppInfoItemState::Playing);
  // A higher version: downloaded again and written over the old file.
  MoreGamePanel::data.reset();
  list = List({Entry("com.maker.a", 0, C("blue.png"), 2, 7)});
  MoreGamePanel& newer = Open(1);
  EXPECT_EQ(Hits("/c/blue.png"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Promo.CreativeVersion.com.maker.a", -1), 2);
  EXPECT_EQ(newer.listGames[0]->Icon->texture->GetPixel(0, 0).b, 1.0f);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, Png(8, 4, 0, 0, 255));
}

TEST_F(PanelTest, AVideoCreativeIsDecodedIntoTheCardAndPlays) {
  if (Clip().empty()) GTEST_SKIP() << "the ffmpeg tool is not installed";
  list = List({Entry("com.maker.v", 2, C("clip.mp4"))});
  MoreGamePanel& p = Open(1);
  auto& card = *p.listGames[0];
  ASSERT_EQ(card.nowState, AppInfoItemState::Playing);
  ASSERT_GE(card.video.frames.size(), 5u);
  EXPECT_EQ(card.video.frames[0]->width(), 160);
  // Keeps the first frame's texture alive, so that the comparison below is between two live
  // objects. At ten frames a second, 0.35 s passes the frame changes at 0.1, 0.2 and 0.3 s.
  auto first = card.Icon->texture;
  card.Update(0.35f);
  EXPECT_NE(card.Icon->texture, first) << "the next frames follow";
  EXPECT_TRUE(fs::exists(dataDir / "AppPromotion" / "Video" / "com.maker.v.mp4"));
  std::string error;
  EXPECT_TRUE(game::DecodeVideo("\x00\x00\x00\x18" "ftypmp42 but nothing else", 10, 64, 64, &error).frames.empty());
  EXPECT_FALSE(error.empty());
}

TEST_F(PanelTest, AHostileServerWritesNothingOutsideTheCacheAndLeavesTheSaveAlone) {
  // These save keys are also package names in the list below. A creative's version stored under
  // the bare package name would turn GOLD from 100 into 1; the "Promo.CreativeVersion." prefix
  // keeps the two apart.
  engine::PlayerPrefs::SetInt("GOLD", 100);
  engine::PlayerPrefs::SetString("DataLevel", R"({"level":3})");
  list = List({Entry("../../../escape", 0, C("red.png")), Entry("GOLD", 0, C("red.png")), Entry("DataLevel", 0, C("blue.png")),
               Entry("com.maker.huge", 0, C("huge")), Entry("com.maker.stall", 0, C("stall")),
               Entry("com.maker.file", 0, "file:///etc/passwd"), Entry("com.maker.garbage", 0, C("garbage.png")),
               Entry("a/b", 0, C("red.png")), Entry(std::string(300, 'a'), 0, C("red.png"))});
  engine::LogCapture log;
  auto start = std::chrono::steady_clock::now();
  // Nine cards for nine entries, so no accepted entry goes untried for want of a card.
  MoreGamePanel& p = Open(9);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 10.0) << "a stalled or endless creative costs its own time-out only";
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "'../../../escape' was left out"));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "'a/b' was left out"));
  // Only the well-formed names made it, and only decodable pictures were kept.
  auto shown = Shown(p);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"DataLevel", "GOLD"}));
  // The message after << is evaluated only when the check fails, so [0] is never applied to an
  // empty vector.
  EXPECT_TRUE(FilesOutsideTheCache().empty()) << FilesOutsideTheCache()[0];
  std::set<std::string> cached;
  for (auto& e : fs::recursive_directory_iterator(dataDir / "AppPromotion"))
    if (e.is_regular_file()) cached.insert(fs::relative(e.path(), dataDir / "AppPromotion").string());
  // The garbage file was served in full with an image type, yet it is not here: a creative stays
  // in the cache only if it decodes.
  EXPECT_EQ(cached, (std::set<std::string>{"Image/DataLevel7", "Image/GOLD7"}));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("GOLD", 0), 100);
  EXPECT_EQ(engine::PlayerPrefs::GetString("DataLevel", ""), R"({"level":3})");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Promo.CreativeVersion.GOLD", -1), 1);
  for (auto& c : p.listGames) {
    // With entries left out there are more cards than apps, so a card may have no config.
    if (c->config && (c->config->PackageName == "com.maker.huge" || c->config->PackageName == "com.maker.garbage")) {
      EXPECT_EQ(c->nowState, AppInfoItemState::None) << "a failed download can be tried again";
    }
  }
}

TEST(CreativeDecoderTest, FfmpegIsOpenedWhenAVideoIsFirstDecodedNotAtStart) {
  EXPECT_FALSE(FFMPEG_MAPPED_AT_START) << "FFmpeg and what it pulls in are mapped before any video is decoded";
  std::string error;
  EXPECT_TRUE(game::DecodeVideo("not a video at all", 4, 32, 32, &error).frames.empty());
  EXPECT_FALSE(error.empty());
  // Even a decode that fails must have loaded the libraries, so this test needs FFmpeg's shared
  // libraries on the machine.
  EXPECT_TRUE(FfmpegMapped()) << error;
}

TEST(CreativeDecoderTest, ImagesAreBoundedInSizeBeforeTheirPixelsAreRead) {
  std::string error;
  auto big = game::DecodeImage(Png(1200, 600, 0, 255, 0), &error);
  ASSERT_TRUE(big) << error;
  // A third of each side: 1200 becomes 400 and 600 becomes 200, so the proportions are kept.
  EXPECT_EQ(big->width(), 400);
  EXPECT_EQ(big->height(), 200);
  EXPECT_EQ(big->GetPixel(10, 10).g, 1.0f);
  // A header that claims 100000 × 100000 pixels is refused from the header alone.
  std::string liar = Png(4, 4, 1, 2, 3);
  // A PNG has an 8-byte signature, then the header chunk's 4-byte length and 4-byte type, which
  // puts the width at byte 16 and the height at 20. Both are big-endian: 00 01 86 A0 is 65536 +
  // 34304 + 160 = 100000.
  for (int i : {16, 20}) {
    liar[static_cast<size_t>(i)] = 0, liar[static_cast<size_t>(i) + 1] = 1;
    liar[static_cast<size_t>(i) + 2] = static_cast<char>(0x86), liar[static_cast<size_t>(i) + 3] = static_cast<char>(0xA0);
  }
  EXPECT_FALSE(game::DecodeImage(liar, &error));
  EXPECT_FALSE(game::DecodeImage("GIF89a but not really", &error));
  EXPECT_FALSE(game::DecodeImage("", &error));
}

TEST(CreativeDecoderTest, EmptyImageDataChunksAreReadAsThePictureWithoutThem) {
  // Empty IDAT chunks are legal PNG; stb used to copy their nothing out of a null buffer.
  std::string png = Png(4, 4, 10, 200, 30);
  size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // A whole chunk in 12 bytes: a zero length, the type and the checksum of the type alone. The
  // explicit size is needed because the literal starts with zero bytes and would otherwise be read
  // as empty.
  const std::string empty("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
  std::string padded = png;
  // find lands on the chunk's type, and its length field sits four bytes before that, so minus 4
  // is the boundary between chunks.
  padded.insert(idat - 4, empty);
  // IEND is looked up again in `padded`, since the first insertion moved it by 12 bytes.
  padded.insert(padded.find("IEND") - 4, empty);
  std::string onlyEmpty = png.substr(0, idat - 4) + empty + png.substr(png.find("IEND") - 4);
  std::string error;
  auto plain = game::DecodeImage(png, &error);
  auto read = game::DecodeImage(padded, &error);
  ASSERT_TRUE(plain && read) << error;
  ASSERT_EQ(read->width(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(read->GetPixel(x, y).g, plain->GetPixel(x, y).g);
  EXPECT_FALSE(game::DecodeImage(onlyEmpty, &error)) << "no image data at all is still refused";
  // The same with the file ending inside the empty chunk's check bytes.
  EXPECT_FALSE(game::DecodeImage(png.substr(0, idat - 4) + empty.substr(0, 9), &error));
  // A chunk claiming more bytes than the file has is left for the reader to refuse.
  std::string cut = padded.substr(0, padded.size() - 20);
  EXPECT_FALSE(game::DecodeImage(cut, &error));
}

TEST_F(PanelTest, ABrokenListIsDroppedAndTheSavedOneShown) {
  list = List({Entry("com.maker.a", 0, C("red.png"))});
  Open(1);
  std::string saved = engine::PlayerPrefs::GetString(MoreGamePanel::CACHE_KEY);
  ASSERT_FALSE(saved.empty());
  // In turn: text that is not JSON, an "App" that is not an array, a type given as a string, and
  // an array where the root object belongs.
  for (const char* bad : {"{broken", R"({"App": "nope"})", R"({"App": [{"Type": "Video"}]})", "[]"}) {
    SCOPED_TRACE(bad);
    MoreGamePanel::data.reset();
    list = bad;
    engine::LogCapture log;
    MoreGamePanel& p = Open(1);
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "dropped"));
    // The saved text must not change, since the next round and the offline part below both fall
    // back on it.
    EXPECT_EQ(engine::PlayerPrefs::GetString(MoreGamePanel::CACHE_KEY), saved);
    EXPECT_EQ(Shown(p), std::vector<std::string>{"com.maker.a"});
  }
  // Offline, the saved list is read without asking.
  MoreGamePanel::data.reset();
  engine::Settings::Set("internetReachable", false);
  // Counted after the earlier requests, so an equal count later means that the offline panel sent
  // none.
  int asked = Hits("/api/cross_promotion");
  EXPECT_EQ(Shown(Open(1)), std::vector<std::string>{"com.maker.a"});
  EXPECT_EQ(Hits("/api/cross_promotion"), asked);
}

TEST(CreativeDecoderTest, AJpegIsReadAndOneWhoseHuffmanTableOverflowsIsRefused) {
  std::vector<uint8_t> px(16 * 16 * 3);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = 20, px[i + 1] = 40, px[i + 2] = 230;
  std::string jpeg;
  stbi_write_jpg_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size)); },
                         &jpeg, 16, 16, 3, px.data(), 90);
  std::string error;
  auto read = game::DecodeImage(jpeg, &error);
  ASSERT_TRUE(read) << error;
  // The source blue is 230 / 255, about 0.9; the margin allows for JPEG's loss.
  EXPECT_GT(read->GetPixel(8, 8).b, 0.8f);
  // The first table's last count raised to 255: more than the 256 symbols a table holds.
  size_t dht = jpeg.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  std::string bad = jpeg;
  // After the two marker bytes come a 2-byte length and one byte of table class and id, so the
  // sixteen code counts start at offset 5 and the last is at 5 + 15 = 20.
  bad[dht + 5 + 15] = static_cast<char>(255);
  EXPECT_FALSE(game::DecodeImage(bad, &error));
  EXPECT_NE(error.find("Huffman"), std::string::npos) << error;
  // Formats a promotion is never sent in are not read at all.
  EXPECT_FALSE(game::DecodeImage(std::string("BM") + std::string(60, '\0'), &error));
}

TEST(PromotionListTest, NumbersPastAFieldsRangeFailTheList) {
  struct Case {
    const char* entry;
    bool read;
    int id;
  };
  // The limits are those of a signed 32-bit int, and a whole number written as 7.0 still counts.
  // The value 18446744073709551615 would turn into -1 if simply narrowed, and converting 6.6e79 to
  // int is undefined in C++, so the range has to be checked before the conversion.
  for (const Case& c : std::initializer_list<Case>{
           {R"({"Id": 7})", true, 7},
           {R"({"Id": 7.0})", true, 7},
           {R"({"Id": 2147483647})", true, 2147483647},
           {R"({"Id": -2147483648})", true, -2147483648},
           {R"({"Id": 2147483648})", false, 0},
           {R"({"Id": -2147483649})", false, 0},
           {R"({"Id": 18446744073709551615})", false, 0},
           {R"({"Id": 6.6e79})", false, 0},
           {R"({"Version": -1e300})", false, 0},
           {R"({"Platform": 1e300})", false, 0},
       }) {
    SCOPED_TRACE(c.entry);
    std::string error;
    auto list = game::ParsePromotion(std::string(R"({"App": [)") + c.entry + "]}", &error);
    EXPECT_EQ(list.has_value(), c.read) << error;
    if (list && c.read) {
      ASSERT_EQ(list->App.size(), 0u) << "no package name: left out";
    } else if (!c.read) {
      EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
    // The same rule for a field of the root object: 3 is read, while 1e300 fails the whole list.
    auto top = game::ParsePromotion(std::string(R"({"Platform": )") + (c.read ? "3" : "1e300") + "}", &error);
    EXPECT_EQ(top.has_value(), c.read);
  }
  std::string error;
  auto kept = game::ParsePromotion(R"({"App": [{"PackageName": "com.maker.a", "Id": 7.0, "Version": 3}]})", &error);
  ASSERT_TRUE(kept) << error;
  ASSERT_EQ(kept->App.size(), 1u);
  EXPECT_EQ(kept->App[0].Id, 7);
  EXPECT_EQ(kept->App[0].Version, 3);
}

TEST_F(PanelTest, TheStoreLinkCarriesEncodedParametersAndOnlyHttpOpens) {
  std::vector<std::string> opened;
  engine::UrlOpener::SetHandler([&](const std::string& url) { opened.push_back(url); });
  engine::Settings::Set("package_name", "com.hidehunt.game&x=1");
  list = List({Entry("com.maker.a", 0, C("red.png"))});
  MoreGamePanel& p = Open(1);
  p.listGames[0]->gAds->onClick.Invoke();
  ASSERT_EQ(opened.size(), 1u);
  // The entry's address already has a query, so the additions join with "&". The package name's
  // own "&" and "=" are escaped, which keeps "x=1" inside the value of c.
  EXPECT_EQ(opened[0], "https://store.example/app?id=com.maker.a&c=com.hidehunt.game%26x%3D1&af_adset=EndGame_SceneLevel&af_ad=Image");
  // A link of another scheme is refused, not handed to the desktop.
  MoreGamePanel::data.reset();
  nlohmann::json e = nlohmann::json::parse(Entry("com.maker.m", 0, C("red.png")));
  e["Url"] = "market://details?id=com.maker.m";
  list = List({e.dump()});
  engine::LogCapture log;
  Open(1).listGames[0]->OnOpenButtonClick();
  // Still the one link from the first click: the second click added nothing.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "refused"));
}

}  // namespace
