/*
 * Checks how JsonUtility turns records into JSON text and back, and how it treats input that does
 * not fit. A record describes itself through a Fields template that hands each key and member to a
 * visitor, so one function serves both writing and reading. The small records cover order and
 * defaults, Everything gathers the built-in member types, and Scene uses a type that is taught to
 * the library through JsonField. Reading is all or nothing: a failure anywhere must leave the
 * target record as it was.
 */
#include "engine/storage/json_utility.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::JsonUtility;
using engine::OrderedJson;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// The one-byte underlying type matters: it is what makes 300 out of range in the bad input table.
enum class Kind : std::int8_t { Tutorial = 0, Normal = 1, Bonus = 2 };
// Neither value is zero, so a member that was merely zeroed would not pass for one that was read.
enum Plain { PLAIN_A = 3, PLAIN_B = 9 };

// Declared out of alphabetical order so the order test can tell the two apart.
struct Progress {
  int level = 1;
  Kind kind = Kind::Tutorial;
  bool isKeyCollected = false;
  template <class V>
  void Fields(V& v) {
    // The order of these calls is the order of the keys in the text. Sorted keys would put
    // isKeyCollected first and level last.
    v("level", level);
    v("kind", kind);
    v("isKeyCollected", isKeyCollected);
  }
  bool operator==(const Progress&) const = default;
};

struct Item {
  std::string name = "none";
  int count = 0;
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("count", count);
  }
  bool operator==(const Item&) const = default;
};

// Comparison covers all members, but JSON covers only those passed to the visitor. A new member
// therefore needs a call in Fields and a non-default value in the round-trip test, or its absence
// there would go unnoticed.
struct Everything {
  bool flag = false;
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string text;
  Kind kind = Kind::Tutorial;
  Plain plain = PLAIN_A;
  Vector2 v2;
  Vector3 v3;
  Quaternion q;
  Color color;
  std::vector<int> ints;
  // std::vector<bool> hands out proxy objects instead of bool references, so it exercises a
  // different path from the other vectors.
  std::vector<bool> bools;
  std::vector<Item> items;
  std::vector<std::vector<std::string>> grid;
  // The braces zero the elements. Without them a default-constructed record would hold
  // indeterminate floats and could not be compared.
  std::array<float, 3> triple{};
  std::map<std::string, int> scores;
  Item best;
  template <class V>
  void Fields(V& v) {
    v("flag", flag); v("i8", i8); v("u8", u8); v("i16", i16); v("u16", u16); v("i32", i32); v("u32", u32);
    v("i64", i64); v("u64", u64); v("f", f); v("d", d); v("text", text); v("kind", kind); v("plain", plain);
    v("v2", v2); v("v3", v3); v("q", q); v("color", color); v("ints", ints); v("bools", bools); v("items", items);
    v("grid", grid); v("triple", triple); v("scores", scores); v("best", best);
  }
  bool operator==(const Everything&) const = default;
};

TEST(JsonUtility, WritesCompactJsonInDeclarationOrder) {
  Progress p{7, Kind::Normal, true};
  EXPECT_EQ(JsonUtility::ToJson(p), R"({"level":7,"kind":1,"isKeyCollected":true})");
  EXPECT_EQ(JsonUtility::ToJson(Progress{}), R"({"level":1,"kind":0,"isKeyCollected":false})");
  // The second argument switches to indented output with four spaces per level.
  EXPECT_EQ(JsonUtility::ToJson(Item{"a", 2}, true), "{\n    \"name\": \"a\",\n    \"count\": 2\n}");
}

TEST(JsonUtility, EveryFieldTypeRoundTrips) {
  Everything e;
  e.flag = true;
  // The integers sit at the ends of their ranges, where a reader that goes through a narrower or
  // signed type would lose the value.
  e.i8 = -128;
  e.u8 = 255;
  e.i16 = -32768;
  e.u16 = 65535;
  e.i32 = std::numeric_limits<std::int32_t>::min();
  e.u32 = std::numeric_limits<std::uint32_t>::max();
  e.i64 = std::numeric_limits<std::int64_t>::min();
  e.u64 = std::numeric_limits<std::uint64_t>::max();
  // Neither 0.1 nor 1/3 has an exact binary form, so the equality below holds only if enough
  // digits are written to restore the same bits.
  e.f = 0.1f;
  e.d = 1.0 / 3.0;
  // Quotes, backslashes and newlines need escaping, and the multi-byte character at the end must
  // come back unchanged.
  e.text = "quote \" backslash \\ newline \n \xE2\x9C\x93";
  e.kind = Kind::Bonus;
  e.plain = PLAIN_B;
  e.v2 = {1.5f, -2};
  e.v3 = {1, 2, 3};
  e.q = Quaternion::Euler(10, 20, 30);
  e.color = {0.25f, 0.5f, 0.75f, 0.1f};
  e.ints = {3, 1, 2};
  e.bools = {true, false, true};
  e.items = {{"x", 1}, {"y", 2}};
  // The empty row in the middle must keep its place instead of being dropped.
  e.grid = {{"a", "b"}, {}, {"c"}};
  e.triple = {1, 2, 3};
  e.scores = {{"ann", 3}, {"bob", -1}};
  e.best = {"crown", 1};

  std::string text = JsonUtility::ToJson(e);
  std::string error;
  auto back = JsonUtility::FromJson<Everything>(text, &error);
  ASSERT_TRUE(back.has_value()) << error << "\n" << text;
  EXPECT_EQ(*back, e) << text;
  // The shapes other tools see.
  OrderedJson j = OrderedJson::parse(text);
  // Whole floats keep their ".0", so they still read as floating point in the text.
  EXPECT_EQ(j["v3"].dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
  EXPECT_EQ(j["color"].dump(), R"({"r":0.25,"g":0.5,"b":0.75,"a":0.1})") << "floats written by their shortest text";
  EXPECT_EQ(j["kind"], 2);
  EXPECT_EQ(j["items"][1].dump(), R"({"name":"y","count":2})");
  EXPECT_EQ(j["scores"].dump(), R"({"ann":3,"bob":-1})");
}

TEST(JsonUtility, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
  Progress p{4, Kind::Bonus, true};
  std::string error;
  ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"level":9,"somethingNew":[1,2]})", p, &error)) << error;
  EXPECT_EQ(p, (Progress{9, Kind::Bonus, true}));
  // The error argument is optional, and an empty object is valid input that changes nothing.
  ASSERT_TRUE(JsonUtility::FromJsonOverwrite("{}", p));
  EXPECT_EQ(p, (Progress{9, Kind::Bonus, true}));

  // FromJson starts from a default-constructed record, so level is 1 here and not the 9 left in p.
  auto fresh = JsonUtility::FromJson<Progress>(R"({"isKeyCollected":true})");
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(*fresh, (Progress{1, Kind::Tutorial, true}));
}

TEST(JsonUtility, NestedRecordsMergeAndContainersAreReplaced) {
  Everything e;
  e.best = {"crown", 5};
  e.v3 = {1, 2, 3};
  // Four old elements against one new one: an element-by-element merge would leave {4, 9, 9, 9},
  // while replacement gives {4}.
  e.ints = {9, 9, 9, 9};
  e.scores = {{"old", 1}};
  std::string error;
  ASSERT_TRUE(JsonUtility::FromJsonOverwrite(
      R"({"best":{"count":6},"v3":{"y":20},"ints":[4],"items":[{"name":"n"}],"scores":{"new":2}})", e, &error))
      << error;
  EXPECT_EQ(e.best, (Item{"crown", 6})) << "absent nested members stay";
  EXPECT_EQ(e.v3, Vector3(1, 20, 3));
  EXPECT_EQ(e.ints, std::vector<int>{4});
  ASSERT_EQ(e.items.size(), 1u);
  EXPECT_EQ(e.items[0], (Item{"n", 0})) << "new elements start from their defaults";
  // The map is replaced as a whole too, so the "old" key disappears.
  EXPECT_EQ(e.scores, (std::map<std::string, int>{{"new", 2}}));
}

TEST(JsonUtility, BadInputIsRefusedAndLeavesTheRecordUntouched) {
  struct Case {
    const char* json;
    const char* error;  // part of the message
  };
  // Several numbers would become plausible values if they were cast unchecked: 4294967296 turns
  // into 0 in 32 bits, and 300 into 44 in a signed byte. Messages about a member start with its
  // path, such as items[1].name, so nested mistakes can be located.
  const std::vector<Case> cases = {
      {"not json", "not valid JSON"},
      {"", "not valid JSON"},
      {R"({"flag":true,)", "not valid JSON"},
      {"[1,2]", "expected an object, got an array"},
      {"42", "expected an object, got a number"},
      // The earlier members are valid: a failure later must not keep them either.
      {R"({"flag":true,"i32":"5"})", "i32: expected an integer, got a string"},
      {R"({"flag":true,"i32":1.5})", "i32: expected a whole number"},
      {R"({"flag":1})", "flag: expected true or false, got a number"},
      {R"({"i8":128})", "i8: 128 is out of range [-128, 127]"},
      {R"({"i8":-129})", "out of range"},
      {R"({"u8":-1})", "u8: -1 is out of range [0, 255]"},
      {R"({"i32":4294967296})", "out of range"},
      {R"({"i64":9223372036854775808})", "out of range"},
      {R"({"u64":-1})", "out of range"},
      {R"({"u64":1e20})", "out of range"},
      {R"({"kind":300})", "kind: 300 is out of range"},
      {R"({"f":1e39})", "f: 1e+39 is out of range"},
      {R"({"f":null})", "f: expected a number, got null"},
      {R"({"text":5})", "text: expected a string"},
      {R"({"v3":{"x":1,"y":"up"}})", "v3.y: expected a number"},
      {R"({"v3":[1,2,3]})", "v3: expected an object"},
      {R"({"ints":[1,"2"]})", "ints[1]: expected an integer"},
      {R"({"items":[{"name":"a"},{"name":5}]})", "items[1].name: expected a string"},
      {R"({"grid":[["a"],[1]]})", "grid[1][0]: expected a string"},
      {R"({"triple":[1,2]})", "triple: expected an array of 3, got an array of 2"},
      {R"({"scores":{"a":1,"b":"x"}})", "scores.b: expected an integer"},
      {R"({"best":{"count":true}})", "best.count: expected an integer, got a boolean"},
      {R"({"best":"crown"})", "best: expected an object, got a string"},
      // Valid syntax the reader cannot hold: refused like a syntax error, never thrown.
      {R"({"i32":1e400})", "number overflow"},
      {R"({"f":-1e400})", "number overflow"},
  };
  // The starting values differ from the defaults, so the comparison catches a reader that resets
  // the record as well as one that keeps the members it read before the failure.
  Everything before;
  before.text = "keep";
  before.ints = {1, 2};
  before.best = {"b", 3};
  for (auto& c : cases) {
    Everything e = before;
    std::string error;
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite(c.json, e, &error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
    EXPECT_EQ(e, before) << c.json;
    // FromJson must refuse the same input, here without anywhere to put the message.
    EXPECT_FALSE(JsonUtility::FromJson<Everything>(c.json).has_value()) << c.json;
  }
}

TEST(JsonUtility, WholeFloatsAreAcceptedForIntegersAndOddValuesDoNotThrow) {
  Everything e;
  // 3.0 is accepted because its value is whole, while 1.5 is refused above. The two 64-bit limits
  // must not pass through a double, whose 53 bits of precision would round 18446744073709551615 up
  // to 2^64, beyond the type's range.
  ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"i32":3.0,"i64":-9223372036854775808,"u64":18446744073709551615})", e));
  EXPECT_EQ(e.i32, 3);
  EXPECT_EQ(e.i64, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(e.u64, std::numeric_limits<std::uint64_t>::max());

  // Writing these does not fail, but the null that results is refused when read back into a float,
  // so such a record does not round trip.
  e.f = std::numeric_limits<float>::quiet_NaN();
  e.d = -std::numeric_limits<double>::infinity();
  e.text = "bad utf8 \xFF\xFE";
  std::string text;
  ASSERT_NO_THROW(text = JsonUtility::ToJson(e));
  OrderedJson j = OrderedJson::parse(text);
  EXPECT_TRUE(j["f"].is_null()) << "JSON has no NaN";
  EXPECT_TRUE(j["d"].is_null());
  // Each of the two invalid bytes becomes one U+FFFD replacement character, which takes three
  // bytes in UTF-8.
  EXPECT_EQ(j["text"], "bad utf8 \xEF\xBF\xBD\xEF\xBF\xBD");
}

// Another module's field type: references written as "ref:<id>" strings.
struct ObjectRef {
  std::string id;
  bool operator==(const ObjectRef&) const = default;
};

struct Scene {
  ObjectRef target;
  std::vector<ObjectRef> spawns;
  template <class V>
  void Fields(V& v) {
    v("target", target);
    v("spawns", spawns);
  }
};

}  // namespace

// The specialisation has to be visible before Scene is first written or read, and it cannot be
// declared inside the unnamed namespace. That is why the namespace closes above and reopens below.
template <>
struct engine::JsonField<ObjectRef> {
  static void Write(OrderedJson& j, const ObjectRef& r) { j = "ref:" + r.id; }
  // The message describes only the value; the caller puts the path in front, as in "spawns[1]:
  // expected a reference". On failure r is left alone.
  static bool Read(const OrderedJson& j, ObjectRef& r, std::string& error) {
    // The type check comes first because get_ref<const std::string&> is only valid on a string.
    // Searching backwards from position 0 can match only at the start, which makes rfind a prefix
    // test.
    if (!j.is_string() || j.get_ref<const std::string&>().rfind("ref:", 0) != 0) {
      error = "expected a reference like \"ref:<id>\"";
      return false;
    }
    // Skips the four characters of "ref:", so "ref:door" gives "door" and a bare "ref:" gives an
    // empty id.
    r.id = j.get<std::string>().substr(4);
    return true;
  }
};

namespace {

TEST(JsonUtility, CustomFieldTypesPlugInThroughJsonField) {
  Scene s{{"door"}, {{"a"}, {"b"}}};
  std::string text = JsonUtility::ToJson(s);
  EXPECT_EQ(text, R"({"target":"ref:door","spawns":["ref:a","ref:b"]})");
  auto back = JsonUtility::FromJson<Scene>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->target, s.target);
  EXPECT_EQ(back->spawns, s.spawns);

  std::string error;
  Scene untouched = s;
  // The target and the first spawn are valid and only spawns[1] lacks the prefix, so target must
  // still be "door" afterwards.
  EXPECT_FALSE(JsonUtility::FromJsonOverwrite(R"({"target":"ref:x","spawns":["ref:a","door"]})", untouched, &error));
  EXPECT_EQ(error, "spawns[1]: expected a reference like \"ref:<id>\"");
  EXPECT_EQ(untouched.target, s.target);

  // The visitors work on their own too, for code that holds a parsed document.
  OrderedJson doc = OrderedJson::parse(R"({"target":"ref:lamp"})");
  engine::JsonReadVisitor reader(doc);
  Scene fromDoc;
  // Fields returns nothing: problems collect in the visitor, so Ok() has to be checked before the
  // record is used. The absent spawns member does not count as an error.
  fromDoc.Fields(reader);
  EXPECT_TRUE(reader.Ok()) << reader.Error();
  EXPECT_EQ(fromDoc.target.id, "lamp");
}

}  // namespace
