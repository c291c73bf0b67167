/*
 * Checks how an animator controller is read from JSON: the stable ids made from names, the
 * character controller from content, the messages for broken documents, the defaults, and loading
 * from a file. FromJson takes parsed JSON and reports the path of the member at fault, and
 * LoadFile puts the file's path in front of that. A refused document gives a null controller and a
 * filled error string. The loaded form is also checked for its layout, because it refers to
 * states, parameters and transitions by index.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "tests/engine/anim/anim_test_util.h"

namespace {

using engine::AnimatorController;
using engine::AnimatorParameterType;
using Json = nlohmann::ordered_json;

// The id must never change between runs or builds: saved content and game code rely on it.
TEST(AnimatorHash, KnownFnv1aValues) {
  // The static_assert also proves that the hash can be worked out at compile time. Ids are signed
  // ints, so a hash above 0x7fffffff, like this one, becomes a negative id; the cast on the
  // expected side matches that.
  static_assert(engine::Animator::StringToHash("a") == static_cast<int>(0xe40c292cu));
  EXPECT_EQ(engine::Animator::StringToHash(""), static_cast<int>(2166136261u));
  EXPECT_EQ(engine::Animator::StringToHash("foobar"), static_cast<int>(0xbf9cf968u));
  EXPECT_NE(engine::Animator::StringToHash("Run"), engine::Animator::StringToHash("run"));
  // The name is put together at run time, so a hash of a std::string is compared with that of a
  // literal.
  std::string runtime = std::string("Atk") + "Speed";
  EXPECT_EQ(engine::Animator::StringToHash(runtime), engine::Animator::StringToHash("AtkSpeed"));
}

// Pins the parts of the character controller that are looked up by name elsewhere. The lists need
// not be complete: a further parameter or state in the file passes.
TEST(AnimatorControllerContent, ShippedCharacterLoads) {
  std::string error;
  auto c = AnimatorController::LoadFile(anim_test::CharacterPath(), error);
  ASSERT_NE(c, nullptr) << error;
  // Success leaves the error string empty.
  EXPECT_EQ(error, "");
  // Order matters as well as number, since layers are addressed by index: UpperBody has to stay at
  // 1.
  ASSERT_EQ(c->layers.size(), 3u);
  EXPECT_EQ(c->layers[0].name, "Base");
  EXPECT_EQ(c->layers[0].defaultWeight, 1.0f);
  EXPECT_EQ(c->layers[1].name, "UpperBody");
  EXPECT_EQ(c->layers[1].defaultWeight, 0.0f);
  EXPECT_EQ(c->layers[2].name, "Override");
  EXPECT_EQ(c->layers[2].defaultWeight, 0.0f);

  struct Expected {
    const char* name;
    AnimatorParameterType type;
  };
  const Expected params[] = {
      {"Attack", AnimatorParameterType::Trigger},     {"Tremble", AnimatorParameterType::Trigger},
      {"Victory", AnimatorParameterType::Trigger},    {"Run", AnimatorParameterType::Bool},
      {"Idle", AnimatorParameterType::Bool},          {"Die", AnimatorParameterType::Bool},
      {"Action", AnimatorParameterType::Trigger},     {"Skill", AnimatorParameterType::Int},
      {"Taunt", AnimatorParameterType::Trigger},      {"TauntOption", AnimatorParameterType::Int},
      {"Jumping", AnimatorParameterType::Bool},       {"Jump", AnimatorParameterType::Trigger},
      {"IsTauntAfterAttack", AnimatorParameterType::Bool}, {"RandomValue", AnimatorParameterType::Int},
      {"Cry", AnimatorParameterType::Bool},           {"AtkSpeed", AnimatorParameterType::Float},
      {"VictoryValue", AnimatorParameterType::Int},   {"TransformToZombie", AnimatorParameterType::Trigger},
  };
  for (const Expected& e : params) {
    // Lookup goes by hash and gives an index into `parameters`. A missing name gives a negative
    // index, so that is ruled out before the index is used.
    int i = c->FindParameter(engine::AnimatorHash(e.name));
    ASSERT_GE(i, 0) << e.name;
    EXPECT_EQ(c->parameters[i].type, e.type) << e.name;
  }
  // With a default of 1 the attack plays at its written speed until a value is set.
  EXPECT_EQ(c->parameters[c->FindParameter(engine::AnimatorHash("AtkSpeed"))].defaultFloat, 1.0f);

  const auto& upper = c->layers[1];
  int attack = upper.FindState(engine::AnimatorHash("Attack"));
  ASSERT_GE(attack, 0);
  EXPECT_FLOAT_EQ(upper.states[attack].length, 0.7f);
  // The state holds the index of its speed parameter, not the hash or the name.
  EXPECT_EQ(upper.states[attack].speedParameter, c->FindParameter(engine::AnimatorHash("AtkSpeed")));
  ASSERT_EQ(upper.states[attack].events.size(), 1u);
  EXPECT_EQ(upper.states[attack].events[0].name, "AttackFrame");
  // Seconds into the 0.7 s clip, so the hit falls halfway through. The Animator's attack timing
  // test is worked out from this same 0.35.
  EXPECT_FLOAT_EQ(upper.states[attack].events[0].time, 0.35f);

  const auto& base = c->layers[0];
  // Only the two ends of the Victory0 to Victory5 range are looked up here.
  for (const char* s : {"Idle", "Run", "Jump", "Fall", "StandUpZombie", "Taunt", "Victory0", "Victory5"})
    EXPECT_GE(base.FindState(engine::AnimatorHash(s)), 0) << s;
  // The Animator's state machine test steps exactly 1 s and 1.5 s through these two clips, so
  // their lengths have to change together with it.
  EXPECT_FLOAT_EQ(base.states[base.FindState(engine::AnimatorHash("Fall"))].length, 1.0f);
  EXPECT_FLOAT_EQ(base.states[base.FindState(engine::AnimatorHash("StandUpZombie"))].length, 1.5f);
}

// Each broken document must be refused with a message naming the member at fault.
TEST(AnimatorControllerContent, ErrorsNameTheOffendingMember) {
  // A sound layer, so in the cases that use it the error can only come from the parameters.
  const std::string okLayer = R"({"name":"L","states":[{"name":"A"},{"name":"B"}]})";
  auto withLayer = [](const std::string& layer, const std::string& params = "[]") {
    return R"({"parameters":)" + params + R"(,"layers":[)" + layer + "]}";
  };
  // The states around the transition are valid, which leaves the transition as the one thing that
  // can be refused.
  auto withTransition = [&](const std::string& t, const std::string& params) {
    return withLayer(R"({"name":"L","states":[{"name":"A"},{"name":"B"}],"transitions":[)" + t + "]}", params);
  };
  // One bool, one int and one trigger, enough to pair a condition with a mode that does not suit
  // its type.
  const std::string p = R"([{"name":"b","type":"bool"},{"name":"i","type":"int"},{"name":"t","type":"trigger"}])";
  struct Case {
    std::string json;
    std::string error;
  };
  // Each document has a single mistake and the expected start of its message. The path counts from
  // 0 and follows the nesting, as in layers[0].states[0].length. For a duplicate name it points at
  // the second use, so two parameters named x give parameters[1].name. Misspelled members such as
  // "lenght" are deliberate.
  const Case cases[] = {
      {R"({"parameters":[]})", "layers: missing"},
      {R"({"layers":[]})", "layers: needs at least one layer"},
      {R"([1,2])", "controller: must be an object"},
      {R"({"layer":[]})", "layer: unknown member"},
      {withLayer(R"({"name":"L","states":[{"name":"A","lenght":1}]})"), "layers[0].states[0].lenght: unknown member"},
      {withLayer(okLayer, R"([{"name":"x","type":"double"}])"), "parameters[0].type: must be"},
      {withLayer(okLayer, R"([{"name":"x","type":"int","default":1.5}])"), "parameters[0].default: must be an integer"},
      {withLayer(okLayer, R"([{"name":"x","type":"bool"},{"name":"x","type":"int"}])"),
       "parameters[1].name: duplicate"},
      {withLayer(okLayer, R"([{"type":"bool"}])"), "parameters[0].name: missing"},
      {withLayer(R"({"name":"L","states":[{"name":"A","length":0}]})"), "layers[0].states[0].length: must be > 0"},
      {withLayer(R"({"name":"L","states":[{"name":"A","speed":-1}]})"), "layers[0].states[0].speed: must be >= 0"},
      {withLayer(R"({"name":"L","states":[{"name":"A"},{"name":"A"}]})"), "layers[0].states[1].name: duplicate"},
      {withLayer(R"({"name":"L","states":[]})"), "layers[0].states: needs at least one state"},
      {withLayer(R"({"name":"L","defaultWeight":2,"states":[{"name":"A"}]})"), "layers[0].defaultWeight: must be within 0..1"},
      {withLayer(R"({"name":"L","defaultState":"Z","states":[{"name":"A"}]})"), "layers[0].defaultState: unknown state \"Z\""},
      {withLayer(R"({"name":"L","states":[{"name":"A","pose":"dance"}]})"), "layers[0].states[0].pose: must be one of"},
      {withLayer(R"({"name":"L","states":[{"name":"A","length":1,"events":[{"time":1.5,"name":"E"}]}]})"),
       "layers[0].states[0].events[0].time: past the clip length"},
      {withLayer(R"({"name":"L","states":[{"name":"A","events":[{"time":0.5}]}]})"),
       "layers[0].states[0].events[0].name: missing"},
      {withLayer(R"({"name":"L","states":[{"name":"A","speedParameter":"b"}]})", p),
       "layers[0].states[0].speedParameter: must name a float parameter"},
      {withLayer(R"({"name":"L","states":[{"name":"A","speedParameter":"nope"}]})", p),
       "layers[0].states[0].speedParameter: unknown parameter \"nope\""},
      {withTransition(R"({"from":"A","to":"C","conditions":[{"parameter":"b"}]})", p),
       "layers[0].transitions[0].to: unknown state \"C\""},
      {withTransition(R"({"to":"B","conditions":[{"parameter":"b"}]})", p), "layers[0].transitions[0].from: missing"},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"q"}]})", p),
       "layers[0].transitions[0].conditions[0].parameter: unknown parameter \"q\""},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"b","mode":"Greater"}]})", p),
       "layers[0].transitions[0].conditions[0].mode: a bool condition"},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"t","mode":"True"}]})", p),
       "layers[0].transitions[0].conditions[0].mode: a trigger condition"},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"i","mode":"Equals"}]})", p),
       "layers[0].transitions[0].conditions[0].value: missing"},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"i","mode":"Equals","value":1.5}]})", p),
       "layers[0].transitions[0].conditions[0].value: must be an integer"},
      {withTransition(R"({"from":"A","to":"B","conditions":[{"parameter":"i"}]})", p),
       "layers[0].transitions[0].conditions[0].mode: missing"},
      {withTransition(R"({"from":"A","to":"B"})", p), "layers[0].transitions[0]: needs conditions or hasExitTime"},
      {withTransition(R"({"from":"A","to":"B","hasExitTime":true,"duration":-0.1})", p),
       "layers[0].transitions[0].duration: must be >= 0"},
      {withTransition(R"({"from":"A","to":"B","hasExitTime":true,"canTransitionToSelf":true})", p),
       "layers[0].transitions[0].canTransitionToSelf: only for \"Any\" transitions"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Json::parse throws on malformed text, so every case has to be valid JSON with wrong content.
    // Broken syntax is covered through LoadFile.
    auto ctrl = AnimatorController::FromJson(Json::parse(c.json), error);
    EXPECT_EQ(ctrl, nullptr) << c.json;
    // rfind with position 0 tests whether the message starts with the expected text. The path must
    // match in full, while the wording after the listed part is free to change.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for " << c.json;
  }
}

TEST(AnimatorControllerContent, CommentsAndDefaultsAreAccepted) {
  // Members whose names begin with an underscore pass as notes, where another unknown member would
  // be refused. The events and the transitions are listed out of their loaded order on purpose.
  auto c = anim_test::Make(R"({"_comment":"x","parameters":[{"name":"t","type":"trigger"}],
    "layers":[{"name":"L","_note":1,"states":[{"name":"A"},{"name":"B","events":[{"time":0.8,"name":"late"},{"time":0.2,"name":"early"}]}],
    "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"t"}]},{"from":"Any","to":"A","hasExitTime":true}]}]})");
  ASSERT_NE(c, nullptr);
  const auto& l = c->layers[0];
  // With no defaultState given, the first state is used. An omitted length means 1 s, and an
  // omitted loop means the clip plays once.
  EXPECT_EQ(l.defaultState, 0);
  EXPECT_FLOAT_EQ(l.states[0].length, 1.0f);
  EXPECT_FALSE(l.states[0].loop);
  // Any transitions lead the list, then each state's own range.
  EXPECT_EQ(l.anyTransitionCount, 1);
  // A `from` of -1 stands for Any. The file lists A to B first and the Any transition second;
  // loading turns that round, so A's own range starts at index 1 and holds one entry.
  EXPECT_EQ(l.transitions[0].from, -1);
  EXPECT_EQ(l.states[0].firstTransition, 1);
  EXPECT_EQ(l.states[0].transitionCount, 1);
  EXPECT_EQ(l.states[1].transitionCount, 0);
  // A trigger condition written without a mode is stored as Set.
  EXPECT_EQ(l.transitions[1].conditions[0].mode, engine::AnimatorConditionMode::Set);
  // Events fire in time order whatever the file order.
  EXPECT_EQ(l.states[1].events[0].name, "early");
}

TEST(AnimatorControllerContent, LoadFileReportsThePath) {
  std::string error;
  EXPECT_EQ(AnimatorController::LoadFile("/nonexistent/ctrl.json", error), nullptr);
  EXPECT_EQ(error, "/nonexistent/ctrl.json: cannot open");

  std::string bad = std::string(HH_BINARY_DIR) + "/anim_bad.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadFile opens it.
  std::ofstream(bad) << "{ \"layers\": [ ";
  EXPECT_EQ(AnimatorController::LoadFile(bad, error), nullptr);
  // Malformed text comes back as an error string from LoadFile, not as an exception.
  EXPECT_EQ(error, bad + ": not valid JSON");

  std::ofstream(bad, std::ios::trunc) << R"({"layers":[{"name":"L","states":[{"name":"A","loop":1}]}]})";
  EXPECT_EQ(AnimatorController::LoadFile(bad, error), nullptr);
  // The member path from the content check is kept and the file path goes in front of it, so one
  // message locates the fault.
  EXPECT_EQ(error, bad + ": layers[0].states[0].loop: must be true or false");

  std::ofstream(bad, std::ios::trunc) << R"({"layers":[{"name":"L","states":[{"name":"A"}]}]})";
  auto c = AnimatorController::LoadFile(bad, error);
  ASSERT_NE(c, nullptr) << error;
  // The controller takes its name from the file, without folder or extension.
  EXPECT_EQ(c->name, "anim_bad");
}

}  // namespace
