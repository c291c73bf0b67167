#pragma once
// Content: the build list, scenes, templates and data assets, read from JSON files.
//
//   content/build.json        {"scenes": ["scenes/loading.json", ...]}  (build index = position)
//   content/scenes/*.json     {"objects": [ <object>, ... ]}
//   content/templates/ID.json { <object> }                     (a template's id is its file name)
//   content/data/ID.json      {"type": "RoleData", "fields": {...}}
//
//   <object> = {"name": "..", "tag": "..", "layer": 0 | "Player", "active": true,
//               "position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z],
//               "template": "ID" (build that template here, then apply the rest),
//               "components": [{"type": "Registered", "fields": {...}}, ...],
//               "children": [ <object>, ... ]}
//
// Field values follow the field's C++ type: templates (`const Prefab*`) by id, data assets
// (`T*` of a registered asset type) by id, scene objects and components (`GameObject*`,
// `T*` of a component) by path: "A/B" from a root of the same scene, or "./B" from the
// root of the template being built.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/prefab.h"
#include "engine/core/scene.h"

namespace engine {

class Component;
class GameObject;
class ContentReader;

using Json = nlohmann::ordered_json;

/// Maps a component's type name to its factory and its field loader.
class ComponentRegistry {
 public:
  struct Entry {
    std::function<Component*(GameObject*)> add;
    std::function<void(Component*, ContentReader&)> load;
    std::function<void(Component*, Json&)> save;
  };
  template <class T>
  static void Register(const std::string& name);
  /// For a type that declares no Fields of its own (engine components): `fields(t, reader)`.
  template <class T, class F>
  static void Register(const std::string& name, F fields);
  static const Entry* Find(const std::string& name);
  /// The registry's own copy of a type name (stable for the run), or nullptr.
  static const char* InternName(const std::string& name);
  static std::vector<std::string> Names();

 private:
  static std::map<std::string, Entry>& Map();
};

/// Data assets: plain records with Fields, made once per id and shared.
class AssetRegistry {
 public:
  struct Entry {
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<void>(ContentReader&)> make;
  };
  template <class T>
  static void Register(const std::string& name);
  static const Entry* Find(const std::string& name);

 private:
  static std::map<std::string, Entry>& Map();
};

class ContentPrefab;

/// The content folder of a run.
class ContentDatabase {
 public:
  /// Reads build.json and installs the build list and the scene loader. false + message on error.
  bool Open(const std::string& root, std::string* error = nullptr);
  static ContentDatabase* Current();
  ContentDatabase();
  ~ContentDatabase();

  const std::string& Root() const { return root_; }
  /// A template by id (loaded on first use); nullptr with an error logged when missing.
  const Prefab* GetTemplate(const std::string& id);
  /// A data asset by id of type T; nullptr with an error logged when missing or of another type.
  template <class T>
  T* GetAsset(const std::string& id) {
    return static_cast<T*>(GetAssetRaw(id, typeid(T)));
  }
  void* GetAssetRaw(const std::string& id, std::type_index type);
  /// Fills a scene from its JSON file.
  bool LoadScene(Scene& scene);
  /// Builds objects from JSON (scene objects or a template), under `parent`.
  GameObject* BuildObject(const Json& obj, Transform* parent, const std::string& where);
  /// Deepest nesting of children and templates in one build; deeper content is an error.
  static constexpr int MAX_BUILD_DEPTH = 64;
  /// Content errors seen so far (also logged).
  int errorCount = 0;
  /// Scene files of other formats (by extension, e.g. ".map"): text in, scene JSON out;
  /// false with the error text ("file:line:col: ..." lines) on failure. A database keeps
  /// what a converter made of a scene while the file's text stays the same (a level played
  /// again is not converted again), so a converter must answer by path and text alone.
  using SceneConverter = std::function<bool(const std::string& path, const std::string& text, Json& out, std::string& errors)>;
  static std::map<std::string, SceneConverter> sceneConverters;
  /// Maps layer names in content to numbers (the physics module installs its table).
  static std::function<int(const std::string&)> layerResolver;

 private:
  friend class ContentReader;
  friend class ContentPrefab;
  bool ReadJsonFile(const std::string& path, Json& out);
  std::string root_;
  std::map<std::string, std::unique_ptr<ContentPrefab>> templates_;
  std::map<std::string, std::pair<std::type_index, std::shared_ptr<void>>> assets_;
  ContentDatabase* previous_ = nullptr;
  // References waiting for the whole tree to exist.
  struct Pending {
    std::function<void(GameObject* scopeRoot, Scene* scene)> resolve;
    GameObject* scopeRoot;
    Scene* scene;
  };
  std::vector<Pending> pending_;
  struct ConvertedScene {
    std::string text;  ///< the file as it was converted
    Json json;
  };
  std::map<std::string, ConvertedScene> convertedScenes_;  ///< by scene path
  GameObject* scopeRoot_ = nullptr;
  Scene* scopeScene_ = nullptr;
  int buildDepth_ = 0;
  void ResolvePending(size_t from);
};

/// A template read from content/templates.
class ContentPrefab : public Prefab {
 public:
  ContentPrefab(ContentDatabase* db, std::string id, Json json);
  GameObject* Build(Transform* parent) const override;
  const Json& json() const { return json_; }

 private:
  ContentDatabase* db_;
  Json json_;
  mutable bool building_ = false;  ///< set while this template builds, to catch one that holds itself
};

/// Finds an object by content path: "A/B" from a root of `scene`, "./B" from `scopeRoot`.
GameObject* FindByContentPath(const std::string& path, GameObject* scopeRoot, Scene* scene);

}  // namespace engine

#include "engine/content/content_reader.h"
