#pragma once
// List helpers with the game's exact draw order (levels and spawn picks depend on it).
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace game {

class ListUlti {
 public:
  /// In place: each index i in turn swaps with a uniform index in [0, count), itself
  /// included. Deliberately not Fisher–Yates: the draws must match the original order.
  template <class List>
  static void Shuffle(List& deck) {
    const int count = static_cast<int>(deck.size());
    for (int i = 0; i < count; ++i) {
      const int j = engine::Random::Range(0, count);
      using std::swap;
      swap(deck[i], deck[j]);
    }
  }

  /// One element at a uniform index. An empty collection logs an error and gives T{}.
  template <class T>
  static T GetRandom(const std::vector<T>& collection) {
    if (collection.empty()) {
      engine::Log::Error("ListUlti.GetRandom: the collection is empty");
      return T{};
    }
    return collection[engine::Random::Range(0, static_cast<int>(collection.size()))];
  }

  /// A copy from which elements at uniform positions are removed until `amount` remain; the
  /// survivors keep their order. `amount` >= count gives the whole copy; a negative one, none.
  template <class T>
  static std::vector<T> GetRandom(const std::vector<T>& collection, int amount) {
    std::vector<T> out = collection;
    const int keep = amount < 0 ? 0 : amount;
    while (static_cast<int>(out.size()) > keep)
      out.erase(out.begin() + engine::Random::Range(0, static_cast<int>(out.size())));
    return out;
  }
};

}  // namespace game
