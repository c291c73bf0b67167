// Scene loading and unloading, keep-alive objects, moving objects between scenes.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::Journal;
using coretest::Probe;

namespace {

class Scenes : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
  // Declared after the runtime, so they are destroyed before it.
  Subscription loadedSub, unloadedSub;
  bool failNext = false;

  void SetUp() override {
    // A build index is a position in this list, so menu is 0, level 1 and shop 2. The scene's name
    // is the file name without folder and extension.
    SceneManager::SetBuildScenes({"scenes/menu.scene", "scenes/level.scene", "scenes/shop.scene"});
    // Each scene holds one root with a child; both carry probes labelled by scene name.
    SceneManager::SetLoader([this](Scene& s) {
      // Returning before anything is created gives the failure test a scene with no roots.
      if (failNext) return false;
      // No scene is named here. Objects created during a load belong to the scene being loaded,
      // even in an additive load where another scene stays active.
      auto* root = GameObject::Create(s.name);
      auto* child = GameObject::Create("child", root->transform());
      for (auto [go, label] : {std::pair{root, s.name}, std::pair{child, s.name + "/child"}}) {
        auto* p = go->AddComponent<Probe>();
        p->journal = &j;
        p->label = label;
        // Level, with index 1, gives 101, which cannot be mistaken for the default of 0 or for the
        // -1 that means Awake has not run.
        p->value = s.buildIndex + 100;  // set after AddComponent: Awake must see it
      }
      return true;
    });
    loadedSub = SceneManager::sceneLoaded().Subscribe([this](Scene* s, LoadSceneMode m) {
      j.Add("loaded:" + s->name + (m == LoadSceneMode::Single ? ":single" : ":additive"));
    });
    unloadedSub = SceneManager::sceneUnloaded().Subscribe([this](Scene* s) { j.Add("unloaded:" + s->name); });
  }
};

TEST_F(Scenes, AsyncLoadCompletesOneFrameLaterWithLifecycleInOrder) {
  SceneManager::LoadScene(0);
  // Drops what loading menu wrote, so the journal below covers just the switch to level.
  j.Clear();
  auto op = SceneManager::LoadSceneAsync(1);
  int completed = 0;
  auto sub = op->completed.Subscribe([&] { ++completed; });
  // Until the next Step the request changes nothing: menu is still active and no callback has run.
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(SceneManager::GetActiveScene()->name, "menu");
  EXPECT_TRUE(j.lines.empty());
  rt.Step(0.001f);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(completed, 1);
  Scene* level = SceneManager::GetActiveScene();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "level");
  EXPECT_EQ(level->buildIndex, 1);
  EXPECT_EQ(level->path, "scenes/level.scene");
  EXPECT_TRUE(level->isLoaded);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  // The old scene goes first, with OnDisable on both its objects before OnDestroy on either. The
  // new one then wakes parent before child, and "loaded" is sent before any Start. The load is
  // handled early enough in the frame for Start, Update and LateUpdate to follow in the same Step.
  EXPECT_EQ(j.Join(),
            "menu.OnDisable menu/child.OnDisable menu.OnDestroy menu/child.OnDestroy unloaded:menu "
            "level.Awake level.OnEnable level/child.Awake level/child.OnEnable loaded:level:single "
            "level.Start level.Update level/child.Start level/child.Update "
            "level.LateUpdate level/child.LateUpdate");
  auto* root = level->Find("level");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<Probe>()->valueSeenInAwake, 101);
  EXPECT_EQ(level->Find("level/child")->GetComponent<Probe>()->valueSeenInAwake, 101);
}

TEST_F(Scenes, AdditiveLoadAndUnload) {
  SceneManager::LoadScene(0);
  auto op = SceneManager::LoadSceneAsync(2, LoadSceneMode::Additive);
  rt.Step(0.001f);
  ASSERT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // An additive load leaves the active scene as it was, so objects created afterwards still go to
  // menu.
  EXPECT_EQ(SceneManager::GetActiveScene()->name, "menu");
  Scene* shop = SceneManager::GetSceneByBuildIndex(2);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(SceneManager::GetSceneAt(1), shop);
  // The lookup covers loaded scenes, not the build list: level has an index but was not loaded.
  EXPECT_EQ(SceneManager::GetSceneByBuildIndex(1), nullptr);
  EXPECT_EQ(shop->Find("shop")->scene(), shop);
  EXPECT_EQ(shop->Find("shop/child")->scene(), shop);
  // Two probes in each of the two scenes; after shop is unloaded, menu's two are left.
  EXPECT_EQ(FindObjectsOfType<Probe>().size(), 4u);
  EXPECT_EQ(j.Count("loaded:shop:additive"), 1);
  j.Clear();
  auto un = SceneManager::UnloadSceneAsync(2);
  EXPECT_FALSE(un->isDone);
  rt.Step(0.001f);
  EXPECT_TRUE(un->isDone);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneByBuildIndex(2), nullptr);
  EXPECT_EQ(j.Count("shop.OnDisable"), 1);
  EXPECT_EQ(j.Count("shop/child.OnDestroy"), 1);
  EXPECT_EQ(j.Count("unloaded:shop"), 1);
  EXPECT_EQ(j.Count("menu.OnDestroy"), 0);
  EXPECT_EQ(FindObjectsOfType<Probe>().size(), 2u);
}

TEST_F(Scenes, KeepAliveObjectsSurviveSingleLoadsAndAreNotCounted) {
  SceneManager::LoadScene(0);
  auto* keeper = GameObject::Create("keeper");
  // Added outside a build, so Awake and OnEnable run before the journal is set and leave no
  // entries.
  auto* kp = keeper->AddComponent<Probe>();
  kp->journal = &j;
  kp->label = "keeper";
  auto* kchild = GameObject::Create("kchild", keeper->transform());
  Ref<GameObject> keeperRef = keeper, kchildRef = kchild;
  SceneManager::DontDestroyOnLoad(kchild);  // moves the whole tree, from its root
  EXPECT_EQ(keeper->scene()->name, "DontDestroyOnLoad");
  EXPECT_EQ(kchild->scene(), keeper->scene());
  // The keep-alive scene can be read from its objects but is left out of sceneCount, which still
  // shows menu alone.
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  SceneManager::LoadSceneAsync(1);
  rt.Step(0.001f);
  SceneManager::LoadSceneAsync(2);
  rt.Step(0.001f);
  EXPECT_TRUE(Exists(keeperRef));
  EXPECT_TRUE(Exists(kchildRef));
  EXPECT_EQ(j.Count("keeper.OnDisable"), 0);
  // One Update for each of the two frames, so the keeper goes on running through both scene
  // changes.
  EXPECT_EQ(j.Count("keeper.Update"), 2);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneAt(0)->name, "shop");
  EXPECT_EQ(FindObjectsOfType<Probe>().size(), 3u);  // shop root, shop child, keeper
}

TEST_F(Scenes, MoveGameObjectToSceneChangesWhichUnloadTakesIt) {
  SceneManager::LoadScene(0);
  Scene* shop = SceneManager::LoadScene(2, LoadSceneMode::Additive);
  ASSERT_NE(shop, nullptr);
  auto* traveller = GameObject::Create("traveller");
  auto* child = GameObject::Create("child", traveller->transform());
  // Menu is still the active scene after the additive load, so new objects start there.
  EXPECT_EQ(traveller->scene()->name, "menu");
  SceneManager::MoveGameObjectToScene(traveller, shop);
  EXPECT_EQ(traveller->scene(), shop);
  EXPECT_EQ(child->scene(), shop);
  // A moved root is placed after the roots the scene already has.
  EXPECT_EQ(shop->GetRootGameObjects().back(), traveller);
  {
    LogCapture log;
    // A child belongs to its root's scene and cannot be moved alone. The call warns and changes
    // nothing, as does the one with null.
    SceneManager::MoveGameObjectToScene(child, SceneManager::GetSceneAt(0));  // not a root
    SceneManager::MoveGameObjectToScene(nullptr, shop);
    EXPECT_EQ(log.Count(LogSeverity::Warning), 2);
    EXPECT_EQ(child->scene(), shop);
  }
  Ref<GameObject> ref = traveller;
  SceneManager::UnloadSceneAsync(shop);
  rt.Step(0.001f);
  // A Ref does not keep its object alive; it turns false once the object is destroyed, here
  // together with the scene it was moved to.
  EXPECT_FALSE(ref);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(Scenes, BadRequestsAreReportedAndHarmless) {
  SceneManager::LoadScene(0);
  LogCapture log;
  // The build list ends at index 2. The operation still completes, so code waiting on isDone does
  // not hang on a bad index.
  auto bad = SceneManager::LoadSceneAsync(9);
  rt.Step(0.001f);
  EXPECT_TRUE(bad->isDone);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "build index 9"));
  EXPECT_EQ(SceneManager::LoadScene(-1), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name, "menu");
  auto none = SceneManager::UnloadSceneAsync(5);
  // With no such scene loaded there is nothing to wait for, and the operation is done before any
  // Step.
  EXPECT_TRUE(none->isDone);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "UnloadSceneAsync"));
  // The last loaded scene stays: there would be nowhere left for new objects.
  auto last = SceneManager::UnloadSceneAsync(0);
  rt.Step(0.001f);
  EXPECT_TRUE(last->isDone);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
  EXPECT_NE(SceneManager::GetActiveScene()->Find("menu"), nullptr);
  // Shows the reason for the refused unload: a new object still finds a scene to belong to.
  EXPECT_EQ(GameObject::Create("late")->scene(), SceneManager::GetActiveScene());
  // A loader that fails is reported; the scene is still there, empty.
  failNext = true;
  Scene* s = SceneManager::LoadScene(1, LoadSceneMode::Additive);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "failed to load"));
  EXPECT_EQ(s->rootCount(), 0);
}

TEST_F(Scenes, PendingUnloadOfAReplacedSceneLeavesTheNewSceneAlone) {
  Scene* menu = SceneManager::LoadScene(0);
  SceneManager::LoadSceneAsync(1);      // replaces menu...
  SceneManager::UnloadSceneAsync(menu);  // ...so by the time this runs, menu is gone
  LogCapture log;
  // The requests run in the order they were made. The load removes menu first, and the unload must
  // then match no scene instead of falling on level, which has taken its place.
  rt.Step(0.001f);
  ASSERT_EQ(SceneManager::sceneCount(), 1);
  Scene* level = SceneManager::GetSceneAt(0);
  EXPECT_EQ(level->name, "level");
  EXPECT_EQ(level->rootCount(), 1);
  EXPECT_EQ(j.Count("level.OnDestroy"), 0);
}

TEST_F(Scenes, ObjectsMadeWhileTheOldSceneGoesLandInTheNewOne) {
  Scene* menu = SceneManager::LoadScene(0);
  Ref<GameObject> made;
  // The hook runs while menu is being torn down. If the new object were put in menu it would be
  // destroyed along with it, so it has to end up in level.
  menu->Find("menu")->GetComponent<Probe>()->onDestroy = [&](Probe&) { made = GameObject::Create("made"); };
  SceneManager::LoadSceneAsync(1);
  rt.Step(0.001f);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->scene(), SceneManager::GetActiveScene());
  EXPECT_EQ(made->scene()->name, "level");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(Scenes, SystemsHearAboutUnloadingScenes) {
  struct Watcher : EngineSystem {
    std::vector<std::string> names;
    // Recording the root count shows when the call comes: a count of 0 for menu would mean its
    // objects were already gone.
    void SceneUnloading(Scene* s) override { names.push_back(s->name + ":" + std::to_string(s->rootCount())); }
  } watcher;
  rt.AddSystem(&watcher);
  rt.AddSystem(&watcher);
  SceneManager::LoadScene(0);
  SceneManager::LoadScene(1);
  // One removal undoes both adds, since the last load is not reported. It also has to happen
  // before the watcher, a local, goes out of scope ahead of the runtime.
  rt.RemoveSystem(&watcher);
  SceneManager::LoadScene(2);
  // Told before the objects go, once per scene even when added twice.
  ASSERT_EQ(watcher.names.size(), 2u);
  // A new runtime starts with an empty scene of this name, which the first single load replaces.
  // Menu then counts 1 because its child is not a root.
  EXPECT_EQ(watcher.names[0], "Untitled:0");
  EXPECT_EQ(watcher.names[1], "menu:1");
  // This counts the configured list, not the scenes loaded now.
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 3);
  EXPECT_EQ(SceneManager::GetBuildScenePath(1), "scenes/level.scene");
  EXPECT_EQ(SceneManager::GetBuildScenePath(7), "");
}

TEST_F(Scenes, CreatedScenesTakeObjectsWhenActive) {
  Scene* extra = SceneManager::CreateScene("extra");
  EXPECT_TRUE(extra->isLoaded);
  // The runtime's initial scene plus the new one.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  SceneManager::SetActiveScene(extra);
  auto* go = GameObject::Create("made");
  EXPECT_EQ(go->scene(), extra);
  EXPECT_EQ(extra->Find("made"), go);
}

}  // namespace
