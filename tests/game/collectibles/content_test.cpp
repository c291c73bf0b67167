// The shipped pick-up templates and parameters, as built from the content folder.
#include "../game/game_fixture.h"
#include "engine/content/content.h"
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/foundation/spinner.h"
#include "game/game/collectible_container.h"
#include "game/game/content_registration.h"

namespace game::testing {
namespace {

// Works on the shipped content folder, not on hand-made parameters. TearDown requires the
// database's error count to be zero, so an error counted during the test body fails the test even
// when Open itself succeeded.
class CollectiblesContentTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    RegisterGameContent();
    std::string error;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a database
    // that did not open.
    ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  }
  void TearDown() override {
    EXPECT_EQ(db.errorCount, 0);
    GameFixture::TearDown();
  }
  engine::ContentDatabase db;
};

// Works in two passes. The first builds each template directly and checks its parts, the second
// hands the same templates to a pool and asks for each kind by its parameter.
TEST_F(CollectiblesContentTest, EveryKindHasATemplateOnTheCollectiblesLayer) {
  struct Case {
    const char* id;
    CollectibleType kind;
  } cases[] = {{"collectible_gold", CollectibleType::Gold},
               {"collectible_key", CollectibleType::Key},
               {"collectible_speed", CollectibleType::Speed},
               {"collectible_invisible", CollectibleType::Invisible},
               {"collectible_reduce_detect_range", CollectibleType::ReduceDetectRange},
               {"collectible_stealth", CollectibleType::Stealth},
               {"collectible_shield", CollectibleType::Shield}};
  std::vector<const engine::Prefab*> templates;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const engine::Prefab* t = db.GetTemplate(c.id);
    ASSERT_NE(t, nullptr);
    // Reached only for a non-null template, so the list handed to the pool holds no nulls and
    // keeps the order of the cases.
    templates.push_back(t);
    engine::GameObject* go = engine::Instantiate(t);
    EXPECT_EQ(go->layer, engine::LayerMask::NameToLayer("Collectibles"));
    auto* col = go->GetComponent<engine::Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_TRUE(col->isTrigger());
    auto* pick = go->GetComponent<Collectible>();
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(pick->Parameters(), nullptr);
    // Exactly one resource, so entry 0 alone decides the kind; the pool pass below reads entry 0
    // as well.
    ASSERT_EQ(pick->Parameters()->containedResourses.size(), 1u);
    EXPECT_EQ(pick->Parameters()->containedResourses[0].collectibleType, c.kind);
    ASSERT_NE(pick->Model(), nullptr);
    EXPECT_NE(pick->Model()->GetComponent<engine::MeshRenderer>(), nullptr);
    EXPECT_NE(pick->Model()->GetComponent<Spinner>(), nullptr);
  }
  // The pool finds each kind's parameter and builds the matching template. The start scene
  // lists gold twice: the pool never builds template 1 as itself.
  templates.insert(templates.begin() + 1, templates[0]);
  // The list is now gold, gold, key, speed and so on: eight entries for seven kinds. Index 1 is
  // only a repeat of gold, so passing over it loses no kind.
  CollectibleContainer pool(templates);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CollectibleParameter* p = pool.ParameterFor(c.kind);
    ASSERT_NE(p, nullptr);
    Collectible* made = pool.GetCollectible(p, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parameters()->containedResourses[0].collectibleType, c.kind);
  }
}

}  // namespace
}  // namespace game::testing
