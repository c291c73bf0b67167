/*
 * Fills C++ objects from JSON: a type's Fields method, or a function given at registration, hands
 * each field's name and reference to the reader, which chooses at compile time how to read it.
 * Nested objects and lists go through Read again, extending the where text that error messages
 * carry. Templates and assets are assigned during the read, but scene objects and components are
 * queued through Defer, so a loaded field must stay at its address until the queue is resolved.
 */
#pragma once
// The field visitor that loads a component or asset from content JSON. Plain values go
// through the storage module's JSON field traits; references are resolved here.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/storage/json_fields.h"

namespace engine {

class ContentDatabase;

class ContentReader {
 public:
  ContentReader(ContentDatabase* db, const Json& fields, std::string where)
      : db_(db), fields_(fields), where_(std::move(where)) {}

  template <class T>
  void operator()(const char* name, T& field) {
    if (!fields_.is_object()) return;
    auto it = fields_.find(name);
    // A missing member leaves the field at the value it had, while an explicit null sets a
    // reference field to nullptr.
    if (it == fields_.end()) return;
    Read(*it, field, where_ + "." + name);
  }

  template <class T>
  void Read(const Json& j, T& field, const std::string& where);

  void Error(const std::string& where, const std::string& message);
  const Prefab* Template(const std::string& id, const std::string& where);
  void* Asset(const std::string& id, std::type_index type, const std::string& where);
  /// Queues `assign(object)` for when the whole tree exists.
  void Defer(const std::string& path, const std::string& where, std::function<void(GameObject*)> assign);

 private:
  ContentDatabase* db_;
  // Held by reference, so the JSON must outlive the reader.
  const Json& fields_;
  std::string where_;
};

namespace content_detail {
struct Probe {
  template <class T>
  void operator()(const char*, T&) {}
};
// Checked from outside the type, so a private Fields makes this false without a compile error, and
// a component registered by name alone then loads nothing.
template <class T>
concept HasFields = requires(T& t, Probe& p) { t.Fields(p); };
/// What a reference field names: the pointee of a pointer or of a Ref.
template <class T>
struct Referenced {
  static constexpr bool value = std::is_pointer_v<T>;
  using type = std::remove_pointer_t<T>;
};
template <class E>
struct Referenced<Ref<E>> {
  static constexpr bool value = true;
  using type = E;
};
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
}  // namespace content_detail

template <class T>
void ContentReader::Read(const Json& j, T& field, const std::string& where) {
  using content_detail::HasFields;
  if constexpr (content_detail::Referenced<T>::value) {
    using U = std::remove_cv_t<typename content_detail::Referenced<T>::type>;
    if (j.is_null()) {
      field = nullptr;
      return;
    }
    if (!j.is_string()) {
      Error(where, "expected a text naming the referenced thing");
      return;
    }
    std::string text = j.get<std::string>();
    if constexpr (std::is_base_of_v<Prefab, U>) {
      field = static_cast<T>(Template(text, where));
    } else if constexpr (std::is_same_v<U, GameObject>) {
      Defer(text, where, [&field](GameObject* go) { field = go; });
    } else if constexpr (std::is_base_of_v<Component, U>) {
      // Copies where because the callback can run after this reader is gone, as with the local
      // nested one below. The field is captured by reference and must still exist then.
      Defer(text, where, [&field, this_where = where, this_ptr = this](GameObject* go) {
        U* c = go ? go->GetComponent<U>() : nullptr;
        if (go && !c) Log::Error("content: " + this_where + ": the object has no component of the expected type");
        (void)this_ptr;
        field = c;
      });
    } else {
      field = static_cast<T>(Asset(text, typeid(U), where));
    }
  } else if constexpr (content_detail::IsVector<T>::value) {
    using E = typename T::value_type;
    if (!j.is_array()) {
      Error(where, "expected a list");
      return;
    }
    field.clear();
    // Sized once before the loop, because a queued reference keeps its element's address and later
    // growth could move it. The list replaces the defaults: {1, 2, 3} read from [5] becomes {5}.
    field.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if constexpr (std::is_same_v<E, bool>) {
        // A vector of bool hands out proxies that cannot bind to a bool reference, hence the
        // local.
        bool b = false;
        Read(j[i], b, where + "[" + std::to_string(i) + "]");
        field[i] = b;
      } else {
        Read(j[i], field[i], where + "[" + std::to_string(i) + "]");
      }
    }
  } else if constexpr (HasFields<T>) {
    if (!j.is_object()) {
      Error(where, "expected an object");
      return;
    }
    ContentReader nested(db_, j, where);
    field.Fields(nested);
  } else {
    std::string err;
    // Works on a copy so that a failed read leaves the field as it was.
    T value = field;
    if (!JsonField<T>::Read(j, value, err)) {
      Error(where, err);
      return;
    }
    field = value;
  }
}

template <class T>
void ComponentRegistry::Register(const std::string& name) {
  Entry e;
  e.add = [](GameObject* go) -> Component* { return go->AddComponent<T>(); };
  // The cast relies on c being a T, so load must get a component made by this entry's add. Both
  // Register forms leave save empty.
  e.load = [](Component* c, ContentReader& r) {
    if constexpr (content_detail::HasFields<T>) static_cast<T*>(c)->Fields(r);
  };
  Map()[name] = std::move(e);
}

template <class T, class F>
void ComponentRegistry::Register(const std::string& name, F fields) {
  Entry e;
  e.add = [](GameObject* go) -> Component* { return go->AddComponent<T>(); };
  e.load = [fields](Component* c, ContentReader& r) { fields(*static_cast<T*>(c), r); };
  Map()[name] = std::move(e);
}

template <class T>
void AssetRegistry::Register(const std::string& name) {
  Entry e;
  e.type = typeid(T);
  // The shared_ptr to void keeps the deleter of the T it was made from, so the right destructor
  // runs.
  e.make = [](ContentReader& r) -> std::shared_ptr<void> {
    auto p = std::make_shared<T>();
    p->Fields(r);
    return p;
  };
  Map()[name] = std::move(e);
}

}  // namespace engine
