/*
 * Checks how Singleton finds, keeps, replaces and creates its one instance per type. Objects are
 * built in a live Runtime, the instance is read or a duplicate wakes, and a Step then carries out
 * the pending destruction. Wrapping creation in BeginBuild and EndBuild holds back Awake, which
 * lets two candidates exist before either has claimed the place. The instance and the template
 * lookup are static, so the tests also cover what happens to them between runtimes and after each
 * test.
 */
#include "game/foundation/singleton.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace game {
namespace {

using engine::GameObject;
using engine::LogCapture;
using engine::LogSeverity;

class Manager : public Singleton<Manager> {
 public:
  int awakes = 0;
  bool sawDestroy = false;

 protected:
  void OnAwake() override {
    ++awakes;
    // Copies the flag as the hook sees it, which shows that a duplicate is marked before OnAwake
    // runs.
    sawDestroy = isDestroy;
  }
};

class KeptManager : public Singleton<KeptManager> {
 public:
  // The first value is the name handed to templateLookup when no instance exists.
  static constexpr SingletonAttribute singletonAttribute{"KeptTemplate", true};
};

class KeptTemplate : public engine::Prefab {
 public:
  GameObject* Build(engine::Transform* parent) const override {
    GameObject* go = GameObject::Create("FromTemplate", parent);
    go->AddComponent<KeptManager>();
    return go;
  }
};

class SingletonTest : public ::testing::Test {
 protected:
  // The lookup may hold references to locals of the test body, which are gone by now, so it must
  // not outlive the test.
  void TearDown() override { SingletonAttribute::templateLookup = nullptr; }
  engine::Runtime rt;
};

TEST_F(SingletonTest, ReadWithNoneGivesNoneAndSearchesAgainNextTime) {
  // Finding nothing is not remembered as an answer: the read after the object is created searches
  // again.
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_FALSE(Manager::Instantiated());
  auto* m = GameObject::Create("M")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), m);
  EXPECT_TRUE(Manager::Instantiated());
}

TEST_F(SingletonTest, SecondObjectDestroysItselfAndTheFirstIsKept) {
  auto* first = GameObject::Create("First")->AddComponent<Manager>();
  auto* second = GameObject::Create("Second")->AddComponent<Manager>();
  EXPECT_FALSE(first->isDestroy);
  EXPECT_TRUE(second->isDestroy);
  EXPECT_EQ(second->awakes, 1);  // the hook runs on duplicates too
  EXPECT_TRUE(second->sawDestroy);
  EXPECT_TRUE(second->gameObject()->IsDestroyRequested());  // the whole object goes
  // Taken before the step because the raw pointer is no longer usable once the object is freed;
  // the Ref then tests false.
  engine::Ref<Manager> secondRef(second);
  rt.Step(0.016f);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(Manager::Instance(), first);
}

TEST_F(SingletonTest, ReadingWithTwoLiveObjectsKeepsTheFirstFound) {
  // Inside a build no Awake has run yet, so both exist when the instance is read.
  rt.BeginBuild();
  GameObject* root = GameObject::Create("Root");
  auto* a = GameObject::Create("A", root->transform())->AddComponent<Manager>();
  auto* b = GameObject::Create("B", root->transform())->AddComponent<Manager>();
  // The read itself settles the conflict: b is marked for destruction here, before its Awake has
  // had a chance to do it.
  EXPECT_EQ(Manager::Instance(), a);
  EXPECT_TRUE(b->gameObject()->IsDestroyRequested());
  EXPECT_FALSE(a->gameObject()->IsDestroyRequested());
  rt.EndBuild(root);
  rt.Step(0.016f);
  EXPECT_EQ(engine::FindObjectsOfType<Manager>().size(), 1u);
  EXPECT_EQ(Manager::Instance(), a);
  EXPECT_FALSE(a->isDestroy);
}

TEST_F(SingletonTest, TwoWakingInOneBuildLeaveExactlyOne) {
  rt.BeginBuild();
  GameObject* root = GameObject::Create("Root");
  auto* a = GameObject::Create("A", root->transform())->AddComponent<Manager>();
  auto* b = GameObject::Create("B", root->transform())->AddComponent<Manager>();
  // The held-back Awakes run here, a before b, so a claims the instance and b finds it taken.
  rt.EndBuild(root);
  EXPECT_FALSE(a->isDestroy);
  EXPECT_TRUE(b->isDestroy);
  rt.Step(0.016f);
  EXPECT_EQ(Manager::Instance(), a);
}

TEST_F(SingletonTest, DuplicateSharingTheInstancesObjectOnlyLosesItsComponent) {
  GameObject* go = GameObject::Create("Both");
  engine::Ref<GameObject> goRef = go;
  auto* keep = go->AddComponent<Manager>();
  auto* dup = go->AddComponent<Manager>();
  EXPECT_TRUE(dup->isDestroy);
  // Destroying the whole object would take the kept instance with it, so a duplicate on the same
  // object removes just its own component.
  EXPECT_FALSE(go->IsDestroyRequested());
  rt.Step(0.016f);
  EXPECT_TRUE(engine::Exists(goRef));
  EXPECT_EQ(Manager::Instance(), keep);
}

TEST_F(SingletonTest, DestroyingTheInstanceMakesTheNextReadSearch) {
  auto* m = GameObject::Create("M")->AddComponent<Manager>();
  ASSERT_EQ(Manager::Instance(), m);
  // Destruction is only requested here; the next step carries it out, and after that the static
  // instance no longer counts as present.
  engine::Object::Destroy(m->gameObject());
  rt.Step(0.016f);
  EXPECT_FALSE(Manager::Instantiated());
  EXPECT_EQ(Manager::Instance(), nullptr);
  auto* next = GameObject::Create("Next")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), next);
}

TEST_F(SingletonTest, WrittenValueIsReturnedWithoutSearching) {
  auto* a = GameObject::Create("A")->AddComponent<Manager>();
  rt.BeginBuild();  // b skips its Awake so it is not a self-destroyed duplicate
  GameObject* bgo = GameObject::Create("B");
  auto* b = bgo->AddComponent<Manager>();
  Manager::SetInstance(b);
  EXPECT_TRUE(Manager::Instantiated());
  // A search could have found a, which is still alive, so getting b shows that the written value
  // wins.
  EXPECT_EQ(Manager::Instance(), b);
  // Writing null clears the stored instance and brings the search back, which finds a first.
  Manager::SetInstance(nullptr);
  EXPECT_FALSE(Manager::Instantiated());
  EXPECT_EQ(Manager::Instance(), a);
  rt.EndBuild(bgo);
}

TEST(SingletonRuntimes, InstanceDoesNotLeakIntoTheNextRuntime) {
  {
    engine::Runtime first;
    GameObject::Create("M")->AddComponent<Manager>();
    ASSERT_NE(Manager::Instance(), nullptr);
  }
  // The inner scope has ended the first runtime and its objects, so the static instance must read
  // as empty here.
  engine::Runtime second;
  EXPECT_FALSE(Manager::Instantiated());
  EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(SingletonTest, DescriptorTemplateIsCreatedNamedAfterTheTypeAndKept) {
  KeptTemplate tmpl;
  SingletonAttribute::templateLookup = [&](const std::string& name) -> const engine::Prefab* {
    return name == "KeptTemplate" ? &tmpl : nullptr;
  };
  KeptManager* k = KeptManager::Instance();
  ASSERT_NE(k, nullptr);
  // Build names the object "FromTemplate"; the singleton renames it after its type.
  EXPECT_EQ(k->gameObject()->name, "KeptManager");
  EXPECT_EQ(k->gameObject()->scene(), rt.DontDestroyScene());
  // A second read returns the same object instead of building another from the template.
  EXPECT_EQ(KeptManager::Instance(), k);
}

TEST_F(SingletonTest, DescriptorWithoutAFindableTemplateLogsAndGivesNone) {
  LogCapture log;
  // This test sets no lookup, so the template name cannot be resolved: the read logs an error,
  // returns null and leaves nothing stored.
  EXPECT_EQ(KeptManager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "template 'KeptTemplate' was not found"));
  EXPECT_FALSE(KeptManager::Instantiated());
}

}  // namespace
}  // namespace game
