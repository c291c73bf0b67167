// Deferred and immediate destruction, weak handles.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::AddProbe;
using coretest::Journal;
using coretest::Probe;

namespace {

class Destroy : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
};

TEST_F(Destroy, IsDeferredToTheEndOfTheFrame) {
  auto* go = GameObject::Create("a");
  auto* p = AddProbe(go, j, "a");
  Ref<GameObject> ref = go;
  Ref<Probe> pref = p;
  size_t before = rt.ObjectCount();
  Object::Destroy(go);
  EXPECT_TRUE(go->IsDestroyRequested());
  EXPECT_TRUE(ref);
  EXPECT_TRUE(Exists(ref));
  EXPECT_TRUE(Exists(go->GetHandle()));
  EXPECT_EQ(j.Count("a.OnDestroy"), 0);
  // The object still takes part in the rest of the frame it was destroyed in.
  rt.Step(0.02f);
  EXPECT_EQ(j.Count("a.Update"), 1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(rt.ObjectCount(), before - 1);
  EXPECT_EQ(j.lines.back(), "a.OnDestroy");
  EXPECT_EQ(j.Count("a.OnDisable"), 1);
}

TEST_F(Destroy, RequestedFromUpdateHappensAfterLateUpdate) {
  auto* go = GameObject::Create("a");
  auto* p = AddProbe(go, j, "a");
  p->onUpdate = [](Probe& s) { Object::Destroy(s.gameObject()); };
  j.Clear();
  rt.Step(0.02f);
  EXPECT_EQ(j.Join(), "a.Start a.FixedUpdate a.Update a.LateUpdate a.OnDisable a.OnDestroy");
}

TEST_F(Destroy, ParentTakesItsChildrenAndEachCallbackRunsOnce) {
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  auto* grand = GameObject::Create("grand", child->transform());
  auto* hidden = GameObject::Create("hidden", root->transform());
  AddProbe(root, j, "r");
  AddProbe(child, j, "c");
  AddProbe(grand, j, "g");
  AddProbe(hidden, j, "h");
  hidden->SetActive(false);  // awoken, then disabled: OnDestroy but no second OnDisable
  j.Clear();
  Ref<GameObject> rc = child, rg = grand, rh = hidden;
  Object::Destroy(root);
  Object::Destroy(child);  // also queued on its own: must not run twice
  Object::Destroy(root);
  rt.Step(0.02f);
  for (const char* l : {"r", "c", "g"}) {
    EXPECT_EQ(j.Count(std::string(l) + ".OnDisable"), 1) << l;
    EXPECT_EQ(j.Count(std::string(l) + ".OnDestroy"), 1) << l;
  }
  EXPECT_EQ(j.Count("h.OnDisable"), 0);
  EXPECT_EQ(j.Count("h.OnDestroy"), 1);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rh);
  EXPECT_EQ(rt.scenes().front()->rootCount(), 0);
}

TEST_F(Destroy, NeverAwokenBehaviourGetsNoOnDestroy) {
  auto* go = GameObject::Create("a");
  go->SetActive(false);
  AddProbe(go, j, "a");
  Object::Destroy(go);
  rt.Step(0.02f);
  EXPECT_TRUE(j.lines.empty());
}

TEST_F(Destroy, OnDestroyMayDestroyAndCreateOtherObjects) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* pa = AddProbe(a, j, "a");
  AddProbe(b, j, "b");
  Ref<GameObject> made;
  pa->onDestroy = [&](Probe&) {
    Object::Destroy(b);  // queued while the queue drains: still this frame
    made = GameObject::Create("made");
    AddProbe(made.Get(), j, "m");
  };
  Ref<GameObject> rb = b;
  Object::Destroy(a);
  rt.Step(0.02f);
  EXPECT_FALSE(rb);
  ASSERT_TRUE(made);
  EXPECT_EQ(j.Count("m.Awake"), 1);
  rt.Step(0.02f);
  EXPECT_EQ(j.Count("m.Update"), 1);
}

TEST_F(Destroy, ImmediateDestructionFromInsideOnDestroyIsSafe) {
  struct Case {
    const char* name;
    std::function<void(Probe& child, GameObject* root, GameObject* sibling)> arm;
  };
  const Case cases[] = {
      {"child destroys its parent", [](Probe& c, GameObject* root,
                                       GameObject*) { c.onDestroy = [root](Probe&) { Runtime::Current()->DestroyImmediate(root); }; }},
      {"child destroys itself", [](Probe& c, GameObject*, GameObject*) {
         c.onDestroy = [](Probe& s) { Runtime::Current()->DestroyImmediate(s.gameObject()); };
       }},
      {"child destroys its sibling", [](Probe& c, GameObject*, GameObject* sib) {
         c.onDestroy = [sib](Probe&) { Runtime::Current()->DestroyImmediate(sib); };
       }},
      {"child destroys its own component", [](Probe& c, GameObject*, GameObject*) {
         c.onDestroy = [](Probe& s) { Runtime::Current()->DestroyImmediate(&s); };
       }},
      {"child moves out of the dying tree", [](Probe& c, GameObject*, GameObject*) {
         c.onDestroy = [](Probe& s) { s.transform()->SetParent(nullptr); };
       }},
      {"child adds a grandchild", [](Probe& c, GameObject*, GameObject*) {
         c.onDestroy = [](Probe& s) { GameObject::Create("late", s.transform()); };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Journal local;
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", root->transform());
    auto* sib = GameObject::Create("sib", root->transform());
    AddProbe(root, local, "r");
    auto* cp = AddProbe(child, local, "c");
    AddProbe(sib, local, "s");
    c.arm(*cp, root, sib);
    size_t before = rt.ObjectCount();
    rt.DestroyImmediate(root);
    for (const char* l : {"r", "c", "s"}) EXPECT_EQ(local.Count(std::string(l) + ".OnDestroy"), 1) << l;
    // Nothing of the tree is left behind as a root or an object.
    EXPECT_EQ(rt.ObjectCount(), before - 3);
    EXPECT_EQ(rt.scenes().front()->rootCount(), 0);
    rt.Step(0.02f);
  }
}

TEST_F(Destroy, ComponentDestructionLeavesTheObject) {
  auto* go = GameObject::Create("a");
  auto* p = AddProbe(go, j, "a");
  Ref<Probe> ref = p;
  Ref<GameObject> goRef = go;
  Object::Destroy(p);
  Object::Destroy(p);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  rt.Step(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(j.Count("a.OnDisable"), 1);
  EXPECT_EQ(j.Count("a.OnDestroy"), 1);
  EXPECT_TRUE(Exists(goRef));
  EXPECT_EQ(go->components().size(), 1u);
  // Destroying the transform is refused and leaves everything in place.
  LogCapture log;
  Object::Destroy(go->transform());
  rt.Step(0.02f);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "transform"));
  EXPECT_TRUE(Exists(goRef));
  EXPECT_NE(go->transform(), nullptr);
  Object::Destroy(nullptr);
  rt.DestroyImmediate(nullptr);
}

TEST_F(Destroy, DelayUsesGameTime) {
  auto* go = GameObject::Create("a");
  Ref<GameObject> ref = go;
  Object::Destroy(go, 1.0f);
  rt.Run(0.9f, 0.1f);
  EXPECT_TRUE(ref);
  Time::set_timeScale(0.0f);
  rt.Run(5.0f, 0.1f);
  EXPECT_TRUE(ref) << "a paused game does not advance the delay";
  Time::set_timeScale(1.0f);
  rt.Run(0.15f, 0.05f);
  EXPECT_FALSE(ref);
}

TEST_F(Destroy, HandlesStayEmptyWhenTheSlotIsReused) {
  auto* a = GameObject::Create("a");
  Ref<GameObject> ra = a;
  Handle ha = a->GetHandle();
  rt.DestroyImmediate(a);
  std::vector<Ref<GameObject>> fresh;
  for (int i = 0; i < 8; ++i) fresh.emplace_back(GameObject::Create("n"));
  EXPECT_FALSE(ra);
  EXPECT_EQ(Object::Resolve(ha), nullptr);
  for (auto& r : fresh) EXPECT_TRUE(r);
  Ref<GameObject> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty, Ref<GameObject>(nullptr));
  EXPECT_FALSE(Exists(Ref<GameObject>(nullptr)));
  EXPECT_FALSE(Exists(Handle{}));
  EXPECT_FALSE(Exists(ha));
}

// Objects leave the object table in any order, alone or as trees, now or at the end of the
// frame: each time exactly the destroyed ones are gone and every other one still resolves.
TEST_F(Destroy, AnyOrderOfDestructionLeavesExactlyTheOthers) {
  std::vector<Ref<GameObject>> all;
  for (int i = 0; i < 24; ++i) {
    auto* go = GameObject::Create("o" + std::to_string(i));
    all.emplace_back(go);
    if (i % 4 == 0)  // some are trees of three
      for (int c = 0; c < 2; ++c) all.emplace_back(GameObject::Create("c", go->transform()));
  }
  const size_t before = rt.ObjectCount();
  ASSERT_EQ(before, all.size());
  // Scrambled: the first, the last, the middle, parents before and after their children.
  const int order[] = {0, 35, 17, 3, 1, 30, 9, 8, 12, 2, 24, 33, 5, 20, 27, 14, 34, 6};
  size_t gone = 0;
  for (size_t k = 0; k < std::size(order); ++k) {
    GameObject* go = all[static_cast<size_t>(order[k])].Get();
    if (!go) continue;  // went with its parent
    if (k % 2) {
      rt.DestroyImmediate(go);
    } else {
      Object::Destroy(go);
      rt.Step(1.0f / 60);
    }
    gone = 0;
    for (auto& r : all) gone += !r;
    EXPECT_EQ(rt.ObjectCount(), before - gone) << "after destroying " << order[k];
    for (auto& r : all) {
      if (r) {
        EXPECT_TRUE(r->transform() != nullptr && Object::Resolve(r->GetHandle()) == r.Get());
      }
    }
  }
  EXPECT_GT(gone, std::size(order));  // trees took their children along
  for (auto& r : all)
    if (r) rt.DestroyImmediate(r.Get());
  EXPECT_EQ(rt.ObjectCount(), 0u);
}

TEST_F(Destroy, RuntimeTeardownRunsOnDestroy) {
  Journal outer;
  {
    Runtime inner;
    auto* go = GameObject::Create("a");
    AddProbe(go, outer, "a");
    auto* kept = GameObject::Create("kept");
    SceneManager::DontDestroyOnLoad(kept);
    AddProbe(kept, outer, "k");
  }
  EXPECT_EQ(outer.Count("a.OnDestroy"), 1);
  EXPECT_EQ(outer.Count("k.OnDestroy"), 1);
  EXPECT_EQ(Runtime::Current(), &rt);
}

TEST_F(Destroy, RefsOfATornDownRuntimeStayEmptyInTheNextOne) {
  // Tests and tools make runtimes one after another: a Ref kept from the first must not
  // resolve to whatever the next one puts in the same slot.
  std::vector<Ref<GameObject>> old;
  std::vector<Handle> oldHandles;
  {
    Runtime first;
    for (int i = 0; i < 4; ++i) {
      old.emplace_back(GameObject::Create("old"));
      oldHandles.push_back(old.back().GetHandle());
    }
    for (auto& r : old) ASSERT_TRUE(r);
  }
  Runtime second;
  std::vector<Ref<GameObject>> fresh;
  for (int i = 0; i < 8; ++i) fresh.emplace_back(GameObject::Create("new"));
  for (size_t i = 0; i < old.size(); ++i) {
    EXPECT_FALSE(old[i]) << i;
    EXPECT_EQ(old[i].Get(), nullptr) << i;
    EXPECT_FALSE(Exists(oldHandles[i])) << i;
  }
  for (auto& r : fresh) EXPECT_TRUE(r);
}

TEST_F(Destroy, AnOuterRuntimesRefsReadAgainOnceAnInnerOneIsGone) {
  // The fixture's runtime is the outer one; its table grows past what an inner one holds.
  std::vector<Ref<GameObject>> outer;
  for (int i = 0; i < 40; ++i) outer.emplace_back(GameObject::Create("outer"));
  {
    Runtime inner;
    for (auto& r : outer) EXPECT_FALSE(r) << "an inner runtime's table holds none of them";
    std::vector<Ref<GameObject>> own;
    for (int i = 0; i < 100; ++i) own.emplace_back(GameObject::Create("inner"));  // its table moves
    for (auto& r : own) EXPECT_TRUE(r);
  }
  for (auto& r : outer) EXPECT_TRUE(r);
  outer.emplace_back(GameObject::Create("later"));  // and the outer table keeps growing
  for (int i = 0; i < 200; ++i) GameObject::Create("more");
  for (auto& r : outer) EXPECT_TRUE(r);
  EXPECT_EQ(outer.back()->name, "later");
}

TEST_F(Destroy, ALiveListOfRefsHoldsOnlyWhatStillExists) {
  std::vector<Ref<GameObject>> refs;
  for (const char* n : {"a", "b", "c"}) refs.emplace_back(GameObject::Create(n));
  refs.emplace_back(nullptr);
  rt.DestroyImmediate(refs[1].Get());
  Object::Destroy(refs[2].Get());
  EXPECT_EQ(Live(refs).size(), 2u) << "a deferred destroy still exists until the frame ends";
  rt.Step(0.02f);
  std::vector<GameObject*> left = Live(refs);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->name, "a");
  Ref<Object> asBase = refs[0];  // a Ref of a derived type converts
  EXPECT_EQ(asBase.Get(), left[0]);
}

// A kept list answers what Live() answers each time it is walked, and a walk begun inside
// another (a callback walking again after changing the refs) leaves the outer one as it was.
TEST_F(Destroy, AKeptLiveListAnswersAsLiveAndNestedWalksStayApart) {
  std::vector<Ref<GameObject>> refs;
  for (const char* n : {"a", "b", "c", "d"}) refs.emplace_back(GameObject::Create(n));
  LiveList<GameObject> kept;
  auto names = [](const std::vector<GameObject*>& list) {
    std::string out;
    for (GameObject* g : list) out += g->name;
    return out;
  };
  std::string outer, inner;
  for (GameObject* g : LiveList<GameObject>::Walk(kept, refs)) {
    outer += g->name;
    if (g->name == "b") {
      refs.erase(refs.begin());  // the list walked over changes under the walk
      refs.emplace_back(GameObject::Create("e"));
      LiveList<GameObject>::Walk again(kept, refs);
      inner = names(again.items());
      EXPECT_EQ(inner, names(Live(refs)));
    }
  }
  EXPECT_EQ(outer, "abcd");
  EXPECT_EQ(inner, "bcde");
  Object::Destroy(refs[1].Get());
  rt.Step(0.02f);
  LiveList<GameObject>::Walk later(kept, refs);
  EXPECT_EQ(names(later.items()), names(Live(refs)));
  EXPECT_EQ(names(later.items()), "bde");
}

}  // namespace
