// The start-up loading bar: its timed run to 90 %, the wait for the scene, the last fill and
// the fade; and the return from the background.
#include "ads_fixture.h"
#include "game/services/loading_start_manager.h"

namespace game::testing {
namespace {

class LoadingStart : public AdsFixture {
 protected:
  LoadingStartManager* Make() {
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("LoadingStartManager");
    LoadingStartManager* m = go->AddComponent<LoadingStartManager>();
    rt->EndBuild(go);
    Step();
    // No scene build list here: the test decides when the load is done.
    m->loadSceneAsync = std::make_shared<engine::AsyncOperation>();
    return m;
  }
};

TEST_F(LoadingStart, AnEarlyLoadStillShowsTheFullRunAndALateOneHoldsTheBarAtNinety) {
  for (double loadDoneAt : {1.0, 8.0}) {
    LoadingStartManager* m = Make();
    double fadeStart = -1, t = 0;
    float at2 = -1;
    while (t < 10 && m->phase != LoadingStartManager::Phase::Done) {
      Step();
      t += 1.0 / 60;
      if (t >= loadDoneAt) m->loadSceneAsync->isDone = true;
      if (at2 < 0 && t >= 2) at2 = m->fill;
      if (fadeStart < 0 && m->phase == LoadingStartManager::Phase::Fading) fadeStart = t;
      if (m->phase == LoadingStartManager::Phase::WaitingForScene) {
        EXPECT_FLOAT_EQ(m->fill, 0.9f);
      }
    }
    // Quintic ease-out: most of the way there after two of the five seconds.
    EXPECT_GT(at2, 0.8f);
    EXPECT_LT(at2, 0.9f);
    EXPECT_NEAR(fadeStart, std::max(5.0, loadDoneAt) + 0.1, 0.05) << loadDoneAt;
    EXPECT_EQ(m->phase, LoadingStartManager::Phase::Done);
    EXPECT_FLOAT_EQ(m->fill, 1);
    EXPECT_FLOAT_EQ(m->alpha, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(LoadingStart, AFocusLostLongEnoughCountsAsAReturnFromTheBackground) {
  Network(1, 0.2);
  LoadingStartManager* m = Make();
  Run(1.5);  // the launch's ad shows and closes; the next one loads
  ASSERT_TRUE(AppOpenAdManager::Instance().isFirtShow);
  Run(1);
  ASSERT_TRUE(AppOpenAdManager::Instance().IsAdAvailable());
  struct Case {
    double away;
    bool shown;
  } cases[] = {{1, false}, {4, true}};
  for (const Case& k : cases) {
    m->OnApplicationFocus(false);
    Run(k.away);
    m->OnApplicationFocus(true);
    EXPECT_EQ(AdOverlay::Instance().IsShowing(), k.shown) << k.away;
  }
  Run(1.1);
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());
  m->OnApplicationPause(true);
  m->OnApplicationPause(false);  // minimised and back
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());  // the next ad is still loading
  Run(0.3);
  m->OnApplicationPause(false);
  EXPECT_TRUE(AdOverlay::Instance().IsShowing());
}

}  // namespace
}  // namespace game::testing
