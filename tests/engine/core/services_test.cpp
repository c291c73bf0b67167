// Random, Log, Clock, templates and the object pool.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::Journal;
using coretest::Probe;

namespace {

// ---- Random ----

TEST(RandomTest, SameSeedSameSequence) {
  // Reseeds and then mixes the three kinds of draw, so the comparison also fails if one kind takes
  // a varying number of steps from the generator. The integers are small enough to convert to
  // float exactly.
  auto draw = [](uint64_t seed) {
    Random::InitState(seed);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(Random::value());
      out.push_back(static_cast<float>(Random::Range(-100, 100)));
      out.push_back(Random::Range(-1.0f, 1.0f));
    }
    return out;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
  EXPECT_EQ(draw(0), draw(0));  // a zero seed still gives a working generator
  Random::InitState(0);
  std::set<uint32_t> distinct;
  for (int i = 0; i < 100; ++i) distinct.insert(Random::NextU32());
  // A generator stuck on its zero state would repeat one value. The limit of 95 in 100 leaves room
  // for chance repeats.
  EXPECT_GT(distinct.size(), 95u);
}

TEST(RandomTest, IntRangeExcludesTheTopAndCoversTheRest) {
  struct Case {
    int min, max;
  };
  // The ranges cover zero at the edge, zero in the middle, negatives alone, a single value and an
  // offset start.
  const Case cases[] = {{0, 10}, {-5, 5}, {-10, -3}, {0, 1}, {1000, 1003}};
  Random::InitState(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.min << ", " << c.max << ")");
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      int v = Random::Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    // The widest range has 10 values, about 500 draws each, so a missing value points to a bad
    // range rather than bad luck. The fixed seed gives the same outcome on each run.
    EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
  }
  // An empty or reversed range returns its first argument instead of failing.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(7, 3), 7);
  for (int i = 0; i < 1000; ++i) {
    // The width of this range, 2^32 - 1, does not fit in an int, so computing max - min in int
    // would overflow.
    int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

TEST(RandomTest, FloatDrawsStayInRange) {
  Random::InitState(99);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    float r = Random::Range(-2.0f, 6.0f);
    ASSERT_GE(r, -2.0f);
    // Unlike the int version, the float range may return its top value.
    ASSERT_LE(r, 6.0f);
    sum += r;
  }
  // The middle of [-2, 6] is 2. The mean of 20000 even draws strays by about 0.016, so 0.1 is
  // roughly six times the expected error.
  EXPECT_NEAR(sum / 20000, 2.0, 0.1);
  EXPECT_FLOAT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

// ---- Log ----

TEST(LogTest, CaptureAndListeners) {
  // Opened before the inner capture to show that nested captures do not take lines from each
  // other: it ends with the three lines from the block plus "after".
  LogCapture outer;
  std::vector<std::string> heard;
  int id = Log::AddListener([&](LogSeverity s, std::string_view t) {
    heard.push_back(std::string(LogSeverityName(s)) + ":" + std::string(t));
  });
  {
    LogCapture inner;
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("broken thing");
    EXPECT_EQ(inner.Lines().size(), 3u);
    EXPECT_TRUE(inner.Contains(LogSeverity::Error, "broken"));
    // Text and severity must match on the same line; "broken" was logged as an error.
    EXPECT_FALSE(inner.Contains(LogSeverity::Warning, "broken"));
    EXPECT_EQ(inner.Count(LogSeverity::Info), 1);
    inner.Clear();
    EXPECT_TRUE(inner.Lines().empty());
  }
  Log::RemoveListener(id);
  Log::Info("after");
  EXPECT_EQ(heard, (std::vector<std::string>{"info:hello", "warning:careful", "error:broken thing"}));
  EXPECT_EQ(outer.Lines().size(), 4u);
  EXPECT_EQ(outer.Lines().back().text, "after");
  Log::RemoveListener(12345);  // unknown ids are ignored
}

TEST(LogTest, ListenerMayRemoveItselfWhileWriting) {
  int calls = 0;
  int id = 0;
  // The id is captured by reference because AddListener returns it only after the lambda has been
  // made. A copy would hold 0 and remove nothing.
  id = Log::AddListener([&](LogSeverity, std::string_view) {
    ++calls;
    Log::RemoveListener(id);
  });
  LogCapture capture;  // listens after the one that removes itself
  Log::Warning("one");
  Log::Warning("two");
  EXPECT_EQ(calls, 1);
  // Removing an entry in the middle of a pass must not make the pass skip the one behind it, so
  // the capture needs "one" as well as "two".
  EXPECT_EQ(capture.Lines().size(), 2u) << "the listener after it still hears both";
}

// ---- Clock ----

TEST(ClockTest, ParseFormatRoundTrip) {
  struct Case {
    const char* text;
    const char* formatted;
  };
  // A date alone means midnight. The slash form is month/day/year, and with a suffix 12 AM becomes
  // hour 0, 12 PM stays 12 and 1 PM becomes 13. Without a suffix the slash form is read as a
  // 24-hour time.
  const Case cases[] = {
      {"2024-02-29 23:59:59", "2024-02-29 23:59:59"}, {"2024-03-01T00:00:00", "2024-03-01 00:00:00"},
      {"1999-12-31", "1999-12-31 00:00:00"},          {"3/7/2023 1:05:09 PM", "2023-03-07 13:05:09"},
      {"12/25/2020 12:00:00 AM", "2020-12-25 00:00:00"}, {"12/25/2020 12:30:00 PM", "2020-12-25 12:30:00"},
      {"1/2/2021 17:45:00", "2021-01-02 17:45:00"},   {"0042-01-01 00:00:00", "0042-01-01 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = DateTime::Parse(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->ToString(), c.formatted);
    // Parsing the formatted text must give the same value back, whichever input form it came from.
    auto again = DateTime::Parse(t->ToString());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *t);
  }
  // These fail on calendar rules (29 February in a common year, month 13, year 0), on hour and
  // minute limits, including hour 13 with PM, and on leftover text after a complete value.
  const char* bad[] = {"",
                       "yesterday",
                       "2023-02-29 00:00:00",
                       "2024-13-01",
                       "2024-01-01 24:00:00",
                       "2024-01-01 10:60:00",
                       "2024-01-01 10:00:00junk",
                       "2024-01-01x",
                       "13/01/2024 10:00:00",
                       "1/1/2024 13:00:00 PM",
                       "1/1/2024 10:00:00 XM",
                       "1/1/2024 10:00:00 PM trailing",
                       "0000-01-01"};
  for (const char* b : bad) EXPECT_FALSE(DateTime::Parse(b).has_value()) << b;
}

TEST(ClockTest, SecondsDaysAndWeekdays) {
  struct Case {
    DateTime t;
    int weekday;
  };
  // Weekdays count from Sunday as 0. 1969-12-27 is five days before Thursday 1 January 1970, and 4
  // - 5 = -1 must wrap to 6. The 2038 entry is 2^31 seconds, one more than a signed 32-bit count
  // can hold.
  const Case cases[] = {{{1970, 1, 1, 0, 0, 0}, 4},   {{1969, 12, 31, 23, 59, 59}, 3}, {{2000, 1, 1, 12, 0, 0}, 6},
                        {{2024, 2, 29, 8, 0, 0}, 4},  {{1900, 1, 1, 0, 0, 0}, 1},      {{2038, 1, 19, 3, 14, 8}, 2},
                        {{1969, 12, 25, 0, 0, 0}, 4}, {{1969, 12, 27, 0, 0, 0}, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t.ToString());
    EXPECT_EQ(c.t.DayOfWeek(), c.weekday);
    EXPECT_EQ(DateTime::FromSeconds(c.t.ToSeconds()), c.t);
  }
  EXPECT_EQ(DateTime({1970, 1, 2, 0, 0, 1}).ToSeconds(), 86401);
  // Times before 1970 are negative. Turning -1 back into a date has to round the day downwards;
  // plain integer division gives day 0, which would be 1 January 1970.
  EXPECT_EQ(DateTime({1969, 12, 31, 23, 59, 59}).ToSeconds(), -1);
  EXPECT_EQ(DateTime({2024, 2, 28, 12, 0, 0}).AddDays(1).ToString(), "2024-02-29 12:00:00");
  EXPECT_EQ(DateTime({2023, 2, 28, 12, 0, 0}).AddDays(1).ToString(), "2023-03-01 12:00:00");
  EXPECT_EQ(DateTime({2023, 12, 31, 23, 59, 59}).AddSeconds(1).ToString(), "2024-01-01 00:00:00");
  EXPECT_EQ(DateTime({2024, 5, 6, 7, 8, 9}).Date().ToString(), "2024-05-06 00:00:00");
  EXPECT_LT(DateTime({2024, 5, 6, 7, 8, 9}), DateTime({2024, 5, 6, 7, 8, 10}));
}

TEST(ClockTest, FixedClockAdvancesOnlyWhenTold) {
  Clock::SetFixed({2024, 1, 31, 23, 0, 0});
  EXPECT_TRUE(Clock::IsFixed());
  EXPECT_EQ(Clock::Now().ToString(), "2024-01-31 23:00:00");
  // One hour from 23:00 on 31 January crosses both the day and the month.
  Clock::Advance(3600);
  EXPECT_EQ(Clock::Now().ToString(), "2024-02-01 00:00:00");
  Clock::Advance(-86400);
  EXPECT_EQ(Clock::Now().ToString(), "2024-01-31 00:00:00");
  // The clock is shared by the whole process, so it is handed back to system time before other
  // tests run.
  Clock::UseSystem();
  EXPECT_FALSE(Clock::IsFixed());
  EXPECT_TRUE(Clock::Now().IsValid());
  EXPECT_GE(Clock::Now().year, 2024);
}

// ---- Templates and the pool ----

class CrateTemplate : public Prefab {
 public:
  explicit CrateTemplate(Journal* j) : journal(j) { id_ = "crate"; }
  Journal* journal;
  // Mutable because Build is const. It counts real builds, which is how the pool tests tell a
  // reused object from a new one.
  mutable int builds = 0;
  GameObject* Build(Transform* parent) const override {
    ++builds;
    auto* go = GameObject::Create("crate", parent);
    auto* p = go->AddComponent<Probe>();
    p->journal = journal;
    p->label = "crate" + std::to_string(builds);
    // Set after AddComponent, as in a scene loader: Awake sees 9 only if the caller delays the
    // lifecycle until Build has returned.
    p->value = 9;
    GameObject::Create("lid", go->transform());
    return go;
  }
};

class PoolTest : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
  // A new template for each test, so builds starts at 0 and the first object is labelled crate1.
  // It takes the address of the journal declared above it.
  CrateTemplate crate{&j};
};

TEST_F(PoolTest, InstantiateRunsTheLifecycleAfterTheBuild) {
  auto* parent = GameObject::Create("parent");
  parent->transform()->set_position({10, 0, 0});
  GameObject* go = Instantiate(&crate, {1, 2, 3}, Quaternion::Euler(0, 90, 0), parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->sourcePrefab, &crate);
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  // The given position is not added to the parent's; an offset from (10, 0, 0) would read 11, 2,
  // 3.
  EXPECT_EQ(go->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(go->GetComponent<Probe>()->valueSeenInAwake, 9);
  // Start is absent because no frame has been stepped.
  EXPECT_EQ(j.Join(), "crate1.Awake crate1.OnEnable");
  auto* probe = InstantiateAs<Probe>(&crate, {}, Quaternion::identity());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->label, "crate2");
  LogCapture log;
  EXPECT_EQ(Instantiate(nullptr), nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "template"));
}

TEST_F(PoolTest, SpawnReusesDespawnedObjects) {
  GameObject* a = Pool::Spawn(&crate, {1, 0, 0}, Quaternion::identity());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->activeInHierarchy());
  Pool::Despawn(a);
  // A second entry for the same object would let two later spawns hand out one object to two
  // users.
  Pool::Despawn(a);  // twice keeps one entry
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(Pool::CountAvailable(&crate), 1);
  GameObject* b = Pool::Spawn(&crate, {5, 0, 0}, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(b, a);
  // Still one build, so the object came from the pool, but with the position of the new call.
  EXPECT_EQ(crate.builds, 1);
  EXPECT_TRUE(b->activeInHierarchy());
  EXPECT_EQ(b->transform()->position(), Vector3(5, 0, 0));
  EXPECT_EQ(Pool::CountAvailable(&crate), 0);
  // Reuse disables and enables the object again; Awake ran once, at the first spawn.
  EXPECT_EQ(j.Join(), "crate1.Awake crate1.OnEnable crate1.OnDisable crate1.OnEnable");
  // Spawned inactive: no lifecycle until activated.
  GameObject* c = Pool::Spawn(&crate, false);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(j.Count("crate2.Awake"), 0);
  c->SetActive(true);
  EXPECT_EQ(c->GetComponent<Probe>()->valueSeenInAwake, 9);
}

TEST_F(PoolTest, DestroyedPooledObjectsAreSkipped) {
  GameObject* a = Pool::Spawn(&crate);
  GameObject* b = Pool::Spawn(&crate);
  Pool::Despawn(a);
  Pool::Despawn(b);
  Object::Destroy(b);  // still pending: must not be handed out
  EXPECT_EQ(Pool::CountAvailable(&crate), 1);
  // b was put back later than a but is waiting to be destroyed, so it is passed over.
  EXPECT_EQ(Pool::Spawn(&crate), a);
  Pool::Despawn(a);
  rt.DestroyImmediate(a);
  // Completes the pending destruction of b. With a destroyed as well, neither old object counts as
  // available and the next spawn has to build the third crate.
  rt.Step(0.02f);
  EXPECT_EQ(Pool::CountAvailable(&crate), 0);
  GameObject* fresh = Pool::Spawn(&crate);
  EXPECT_TRUE(Exists(Ref<GameObject>(fresh)));
  EXPECT_EQ(crate.builds, 3);
  Pool::Despawn(fresh);
  Pool::Clear();
  EXPECT_EQ(Pool::CountAvailable(&crate), 0);
}

TEST_F(PoolTest, BadPoolCallsAreReported) {
  LogCapture log;
  EXPECT_EQ(Pool::Spawn(nullptr), nullptr);
  // The overload with a position has its own path, so each of the two is expected to report one
  // error.
  EXPECT_EQ(Pool::Spawn(nullptr, Vector3::zero(), Quaternion::identity()), nullptr);
  EXPECT_EQ(log.Count(LogSeverity::Error), 2);
  auto* loose = GameObject::Create("loose");
  Ref<GameObject> ref = loose;
  Pool::Despawn(loose);  // not from a template: destroyed instead
  Pool::Despawn(nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "loose"));
  rt.Step(0.02f);
  // Destruction waits for the end of the frame, so the reference is checked after the Step.
  EXPECT_FALSE(ref);
  // A refused spawn must not leave a build open, as that would hold back Awake for objects created
  // later.
  EXPECT_FALSE(rt.building());
}

}  // namespace
