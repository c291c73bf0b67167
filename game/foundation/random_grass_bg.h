#pragma once
// A background field of random plants, built once at start: at most one plant a grid cell,
// the first element whose chance succeeds.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/prefab.h"

namespace game {

class RandomGrassBG : public engine::Behaviour {
 public:
  struct Element {
    std::string name;
    int density = 0;  ///< chance in tenths [Limit: 0..10]
    std::vector<const engine::Prefab*> templates;

    bool CanPlace() const;
    const engine::Prefab* GetRandom() const;

    template <class V>
    void Fields(V& v) {
      v("name", name);
      v("density", density);
      v("templates", templates);
    }
  };

  int forestSize = 25;     ///< cells run from 0 while below this, in steps of elementSpacing
  int elementSpacing = 3;  ///< [Limit: >= 1]
  std::vector<Element> elements;

  void Start() override;
  /// Candidate cells of the field (forestSize / elementSpacing rounded up, squared).
  int CandidateCells() const;

  template <class V>
  void Fields(V& v) {
    v("forestSize", forestSize);
    v("elementSpacing", elementSpacing);
    v("elements", elements);
  }
};

}  // namespace game
