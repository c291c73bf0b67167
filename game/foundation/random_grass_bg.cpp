/*
 * Fills a square field in one pass at start, placing each plant with random offset, tilt, heading
 * and size as a child of this object. Elements are tried in list order, so earlier ones crowd out
 * later ones: with two elements of density 5, the second gets about a quarter of the cells.
 */
#include "game/foundation/random_grass_bg.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace game {

// The draw is 0 to 9, so density 3 passes on 0, 1 and 2; density 0 never passes and 10 always
// does.
bool RandomGrassBG::Element::CanPlace() const { return engine::Random::Range(0, 10) < density; }

const engine::Prefab* RandomGrassBG::Element::GetRandom() const {
  if (templates.empty()) return nullptr;
  return templates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(templates.size())))];
}

int RandomGrassBG::CandidateCells() const {
  if (elementSpacing < 1 || forestSize <= 0) return 0;
  // Size 25 at spacing 3 gives (25 + 2) / 3 = 9 per side, the same steps 0, 3 ... 24 that Start
  // takes.
  int perSide = (forestSize + elementSpacing - 1) / elementSpacing;
  return perSide * perSide;
}

void RandomGrassBG::Start() {
  if (elementSpacing < 1) {
    engine::Log::Error("RandomGrassBG: elementSpacing must be at least 1");
    return;
  }
  engine::Vector3 origin = transform()->position();
  for (int i = 0; i < forestSize; i += elementSpacing) {
    for (int j = 0; j < forestSize; j += elementSpacing) {
      for (const Element& e : elements) {
        if (!e.CanPlace()) continue;
        const engine::Prefab* t = e.GetRandom();
        if (!t) break;
        float u = engine::Random::Range(-11.25f, 11.25f);
        float w = engine::Random::Range(-11.25f, 11.25f);
        engine::GameObject* plant = engine::Instantiate(t, transform());
        if (!plant) break;
        engine::Transform* pt = plant->transform();
        pt->set_localPosition({origin.x + static_cast<float>(i) + u, -35.0f, origin.z + static_cast<float>(j) + w});
        pt->set_localEulerAngles(
            {engine::Random::Range(0.0f, 5.0f), engine::Random::Range(0.0f, 360.0f), engine::Random::Range(0.0f, 5.0f)});
        float s = engine::Random::Range(1.5f, 3.0f);
        pt->set_localScale({s, s, s});
        break;
      }
    }
  }
}

}  // namespace game
