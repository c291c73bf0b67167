/*
 * Builds scenes, templates and data assets from JSON files. LoadScene and ContentPrefab::Build
 * both go through BuildObject, which creates an object with its components and children and may
 * build further templates on the way. References by path are queued while a tree is being built
 * and resolved once it stands; scopeRoot_ and scopeScene_ say what those paths are relative to,
 * and nested builds save and restore them. Content mistakes are logged and counted in errorCount,
 * and building mostly goes on past them.
 */
#include "engine/content/content.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

std::function<int(const std::string&)> ContentDatabase::layerResolver;
std::map<std::string, ContentDatabase::SceneConverter> ContentDatabase::sceneConverters;

namespace {
ContentDatabase* g_current = nullptr;

// Accepts a number from 0 to 31 or a name. Without a resolver the only known name is "Default".
// Anything else counts as an error and falls back to layer 0, so the object is still built.
int LayerFromJson(const Json& j, const std::string& where, ContentDatabase* db) {
  if (j.is_number_integer()) {
    int v = j.get<int>();
    if (v >= 0 && v < 32) return v;
  } else if (j.is_string()) {
    std::string name = j.get<std::string>();
    int v = ContentDatabase::layerResolver ? ContentDatabase::layerResolver(name) : (name == "Default" ? 0 : -1);
    if (v >= 0 && v < 32) return v;
  }
  Log::Error("content: " + where + ": unknown layer " + j.dump());
  ++db->errorCount;
  return 0;
}

// `out` is written only when all three elements are numbers, so a bad vector leaves it unchanged.
bool ReadVec3(const Json& j, Vector3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}
}  // namespace

// ---- registries ----

std::map<std::string, ComponentRegistry::Entry>& ComponentRegistry::Map() {
  // Local to the function so that the map exists whenever it is first asked for, even during
  // static initialisation.
  static std::map<std::string, Entry> m;
  return m;
}
const ComponentRegistry::Entry* ComponentRegistry::Find(const std::string& name) {
  auto it = Map().find(name);
  return it == Map().end() ? nullptr : &it->second;
}
// Returns the map's own key text, which stays in place as long as the entry does. BuildObject
// passes this pointer to the component, where one into its local string would dangle.
const char* ComponentRegistry::InternName(const std::string& name) {
  auto it = Map().find(name);
  return it == Map().end() ? nullptr : it->first.c_str();
}
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : Map()) out.push_back(k);
  return out;
}
std::map<std::string, AssetRegistry::Entry>& AssetRegistry::Map() {
  static std::map<std::string, Entry> m;
  return m;
}
const AssetRegistry::Entry* AssetRegistry::Find(const std::string& name) {
  auto it = Map().find(name);
  return it == Map().end() ? nullptr : &it->second;
}

// ---- reader ----

void ContentReader::Error(const std::string& where, const std::string& message) {
  Log::Error("content: " + where + ": " + message);
  ++db_->errorCount;
}

const Prefab* ContentReader::Template(const std::string& id, const std::string& where) {
  const Prefab* p = db_->GetTemplate(id);
  if (!p) Error(where, "no template '" + id + "'");
  return p;
}

void* ContentReader::Asset(const std::string& id, std::type_index type, const std::string& where) {
  void* p = db_->GetAssetRaw(id, type);
  if (!p) Error(where, "no data asset '" + id + "' of the expected type");
  return p;
}

// The target may not be built yet, so the lookup waits for ResolvePending. The scope root and
// scene are stored now because they will have changed by then. When nothing is found `assign`
// still runs, with null, so callbacks must accept it.
void ContentReader::Defer(const std::string& path, const std::string& where, std::function<void(GameObject*)> assign) {
  ContentDatabase* db = db_;
  db->pending_.push_back({[db, path, where, assign](GameObject* scopeRoot, Scene* scene) {
                            GameObject* go = FindByContentPath(path, scopeRoot, scene);
                            if (!go) {
                              Log::Error("content: " + where + ": no object at '" + path + "'");
                              ++db->errorCount;
                            }
                            assign(go);
                          },
                          db->scopeRoot_, db->scopeScene_ ? db->scopeScene_ : Runtime::Current()->activeScene()});
}

// "." is the scope root itself, "./Arm/Hand" is searched below it, and any other path is looked up
// in the scene. Without a scope root or scene to search, the answer is null.
GameObject* FindByContentPath(const std::string& path, GameObject* scopeRoot, Scene* scene) {
  if (path == ".") return scopeRoot;
  if (path.rfind("./", 0) == 0) {
    if (!scopeRoot) return nullptr;
    Transform* t = scopeRoot->transform()->Find(std::string_view(path).substr(2));
    return t ? t->gameObject() : nullptr;
  }
  if (scene) return scene->Find(path);
  return nullptr;
}

// ---- database ----

ContentDatabase::ContentDatabase() {
  // Databases form a stack through previous_, so they must be destroyed in the reverse order of
  // their creation for Current to stay right.
  previous_ = g_current;
  g_current = this;
}
ContentDatabase::~ContentDatabase() { g_current = previous_; }
ContentDatabase* ContentDatabase::Current() { return g_current; }

bool ContentDatabase::ReadJsonFile(const std::string& path, Json& out) {
  std::ifstream in(path);
  if (!in) {
    Log::Error("content: cannot read " + path);
    ++errorCount;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    // The two flags turn parser exceptions off, so bad text comes back as a discarded value, and
    // let files contain comments.
    out = Json::parse(ss.str(), nullptr, false, true);
  } catch (const std::exception&) {
    out = Json(Json::value_t::discarded);  // never thrown with exceptions off; kept so a reader change cannot abort
  }
  if (out.is_discarded()) {
    Log::Error("content: " + path + " is not valid JSON");
    ++errorCount;
    return false;
  }
  return true;
}

bool ContentDatabase::Open(const std::string& root, std::string* error) {
  root_ = root;
  Json build;
  if (!ReadJsonFile(root + "/build.json", build) || !build.contains("scenes") || !build["scenes"].is_array()) {
    if (error) *error = "content: " + root + "/build.json is missing or has no scene list";
    return false;
  }
  std::vector<std::string> scenes;
  for (auto& s : build["scenes"]) {
    if (!s.is_string()) {
      if (error) *error = "content: build.json: scene entries must be paths";
      return false;
    }
    std::string path = s.get<std::string>();
    // Every build index is its own scene: a repeated entry (the loading scene listed again)
    // would load the same scenes over and over.
    if (auto same = std::find(scenes.begin(), scenes.end(), path); same != scenes.end()) {
      if (error)
        *error = "content: build.json: scene " + std::to_string(scenes.size()) + " (" + path + ") repeats scene " +
                 std::to_string(same - scenes.begin());
      return false;
    }
    scenes.push_back(std::move(path));
  }
  // Handed over only after the whole list has passed, so a bad entry leaves the earlier build
  // scenes in place.
  SceneManager::SetBuildScenes(scenes);
  // The loader captures this database, which must therefore outlive any scene loading done through
  // it.
  SceneManager::SetLoader([this](Scene& s) { return LoadScene(s); });
  return true;
}

// Templates are parsed once and kept by id, so the returned pointer serves later builds too.
// Failures are not kept: asking again for a missing template reads, logs and counts again.
const Prefab* ContentDatabase::GetTemplate(const std::string& id) {
  auto it = templates_.find(id);
  if (it != templates_.end()) return it->second.get();
  if (id.find("..") != std::string::npos || id.find('/') == 0) return nullptr;
  Json j;
  if (!ReadJsonFile(root_ + "/templates/" + id + ".json", j)) return nullptr;
  auto p = std::make_unique<ContentPrefab>(this, id, std::move(j));
  const Prefab* raw = p.get();
  templates_[id] = std::move(p);
  return raw;
}

void* ContentDatabase::GetAssetRaw(const std::string& id, std::type_index type) {
  auto it = assets_.find(id);
  // The result is an untyped pointer, so the stored type must match the requested one before it is
  // given out. A mismatch answers null without reading the file again.
  if (it != assets_.end()) return it->second.first == type ? it->second.second.get() : nullptr;
  if (id.find("..") != std::string::npos) return nullptr;
  Json j;
  const std::string file = "data/" + id + ".json";
  if (!ReadJsonFile(root_ + "/" + file, j)) return nullptr;
  std::string typeName = j.is_object() && j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
  const AssetRegistry::Entry* e = AssetRegistry::Find(typeName);
  if (!e) {
    Log::Error("content: " + file + ": unknown asset type " + (j.is_object() && j.contains("type") ? j["type"].dump() : "(none)"));
    ++errorCount;
    return nullptr;
  }
  // Static so that `fields` has something lasting to refer to when the file has no such member.
  static const Json empty = Json::object();
  const Json& fields = j.contains("fields") ? j["fields"] : empty;
  if (!fields.is_object()) {
    Log::Error("content: " + file + ".fields: expected an object");
    ++errorCount;
    return nullptr;
  }
  ContentReader reader(this, fields, file);
  std::shared_ptr<void> made;
  try {
    made = e->make(reader);
  } catch (const std::exception& ex) {
    Log::Error("content: " + file + ": " + ex.what());
    ++errorCount;
    return nullptr;
  }
  // Kept under its real type even if the caller asked for another, so a later request with the
  // right type finds it.
  assets_.emplace(id, std::make_pair(e->type, made));
  return e->type == type ? made.get() : nullptr;
}

// Returns null only for a value that is no object or for nesting that is too deep. Other mistakes
// skip just the member or component concerned. Template content comes first, then this object's
// own members are applied over it.
GameObject* ContentDatabase::BuildObject(const Json& obj, Transform* parent, const std::string& where) {
  if (!obj.is_object()) {
    Log::Error("content: " + where + ": an object must be a JSON object");
    ++errorCount;
    return nullptr;
  }
  if (buildDepth_ >= MAX_BUILD_DEPTH) {
    Log::Error("content: " + where + ": objects nest deeper than " + std::to_string(MAX_BUILD_DEPTH) + " levels");
    ++errorCount;
    return nullptr;
  }
  // Lowers the depth again on each way out, exceptions included. Templates built from here raise
  // the same counter, so the limit covers nesting across files.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(buildDepth_);
  GameObject* go = nullptr;
  if (obj.contains("template")) {
    const Prefab* p = obj["template"].is_string() ? GetTemplate(obj["template"].get<std::string>()) : nullptr;
    if (!p) {
      Log::Error("content: " + where + ": no template " + obj["template"].dump());
      ++errorCount;
    } else {
      go = p->Build(parent);
      if (go) go->sourcePrefab = p;
    }
  }
  const bool named = obj.contains("name") && obj["name"].is_string();
  // Also reached when the template is missing or could not be built: a plain object takes its
  // place, so the members and children below still have an owner.
  if (!go) go = Runtime::Current()->CreateGameObject(named ? obj["name"].get<std::string>() : "GameObject", parent);
  if (named) go->name = obj["name"].get<std::string>();
  std::string here = where + "/" + go->name;
  auto wrongType = [&](const char* member, const char* expected) {
    Log::Error("content: " + here + "." + member + ": expected " + expected + ", got " + obj[member].dump());
    ++errorCount;
  };
  if (obj.contains("name") && !named) wrongType("name", "a text");
  if (obj.contains("tag")) {
    if (obj["tag"].is_string()) go->tag = obj["tag"].get<std::string>();
    else wrongType("tag", "a text");
  }
  if (obj.contains("active") && !obj["active"].is_boolean()) wrongType("active", "true or false");
  if (obj.contains("layer")) go->layer = LayerFromJson(obj["layer"], here, this);
  Vector3 v;
  if (obj.contains("position")) {
    if (ReadVec3(obj["position"], v)) go->transform()->set_localPosition(v);
    else { Log::Error("content: " + here + ": position must be [x, y, z]"); ++errorCount; }
  }
  if (obj.contains("rotation")) {
    if (ReadVec3(obj["rotation"], v)) go->transform()->set_localEulerAngles(v);
    else { Log::Error("content: " + here + ": rotation must be [x, y, z] degrees"); ++errorCount; }
  }
  if (obj.contains("scale")) {
    if (ReadVec3(obj["scale"], v)) go->transform()->set_localScale(v);
    else { Log::Error("content: " + here + ": scale must be [x, y, z]"); ++errorCount; }
  }
  GameObject* previousScope = scopeRoot_;
  // The outermost object of a build becomes the scope root and its descendants keep it. This must
  // happen before components load, because Defer records the scope at that moment.
  if (!scopeRoot_) scopeRoot_ = go;
  if (obj.contains("components") && !obj["components"].is_array()) wrongType("components", "a list");
  if (obj.contains("children") && !obj["children"].is_array()) wrongType("children", "a list");
  if (obj.contains("components") && obj["components"].is_array()) {
    int index = -1;
    for (auto& c : obj["components"]) {
      ++index;
      const std::string at = here + ".components[" + std::to_string(index) + "]";
      if (!c.is_object()) {
        Log::Error("content: " + at + ": a component must be an object, got " + c.dump());
        ++errorCount;
        continue;
      }
      std::string type = c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "";
      const ComponentRegistry::Entry* e = ComponentRegistry::Find(type);
      if (!e) {
        Log::Error("content: " + at + ": unknown component type " + (c.contains("type") ? c["type"].dump() : "(none)"));
        ++errorCount;
        continue;
      }
      if (c.contains("fields") && !c["fields"].is_object()) {
        Log::Error("content: " + here + ":" + type + ".fields: expected an object, got " + c["fields"].dump());
        ++errorCount;
        continue;
      }
      if (c.contains("enabled") && !c["enabled"].is_boolean()) {
        Log::Error("content: " + here + ":" + type + ".enabled: expected true or false, got " + c["enabled"].dump());
        ++errorCount;
      }
      // A template may already carry the component: its fields are overridden in place.
      Component* comp = nullptr;
      for (auto& existing : go->components())
        if (std::string(existing->TypeName()) == type) comp = existing.get();
      // A new component is added only when none of that type is there; otherwise the fields load
      // over what the template set, and fields not mentioned are left to the reader.
      if (!comp) comp = e->add(go);
      comp->SetContentTypeName(ComponentRegistry::InternName(type));
      static const Json empty = Json::object();
      ContentReader reader(this, c.contains("fields") ? c["fields"] : empty, here + ":" + type);
      try {
        e->load(comp, reader);
      } catch (const std::exception& ex) {
        // A field reader that throws still becomes a content error at its place.
        Log::Error("content: " + here + ":" + type + ": " + ex.what());
        ++errorCount;
      }
      // Applied after the fields, and only to Behaviours; on other components a valid `enabled` is
      // ignored without an error.
      if (c.contains("enabled") && c["enabled"].is_boolean())
        if (auto* b = dynamic_cast<Behaviour*>(comp)) b->set_enabled(c["enabled"].get<bool>());
    }
  }
  if (obj.contains("children") && obj["children"].is_array()) {
    for (auto& ch : obj["children"]) BuildObject(ch, go->transform(), here);
  }
  // Left until components and children exist, so the active state is applied to the finished
  // subtree.
  if (obj.contains("active") && obj["active"].is_boolean()) go->SetActive(obj["active"].get<bool>());
  scopeRoot_ = previousScope;
  return go;
}

// Resolves only what was queued from `from` onwards, leaving earlier entries to the build that
// made them. If a scene has queued 3 references and a template adds 2, the template's call gets 3
// and handles entries 3 and 4.
void ContentDatabase::ResolvePending(size_t from) {
  // Resolution may build nothing new, but copy out first: assign callbacks may log.
  std::vector<Pending> work(pending_.begin() + static_cast<long>(from), pending_.end());
  // Trimmed before the callbacks run, so a reference deferred by one of them is appended after the
  // mark and not lost.
  pending_.resize(from);
  for (auto& p : work) p.resolve(p.scopeRoot, p.scene);
}

bool ContentDatabase::LoadScene(Scene& scene) {
  Json parsed;
  const Json* scenePtr = &parsed;
  int errorsBefore = errorCount;
  // The extension with its dot, such as ".json". With no dot, find_last_of gives npos, the min
  // turns it into the path's length and the extension is empty.
  std::string ext = scene.path.substr(std::min(scene.path.size(), scene.path.find_last_of('.')));
  auto conv = sceneConverters.find(ext);
  if (conv != sceneConverters.end()) {
    std::ifstream in(root_ + "/" + scene.path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    auto kept = convertedScenes_.find(scene.path);
    // The conversion is reused only while the file's text is identical, so reloading an unchanged
    // scene skips the converter and an edited one is converted afresh.
    if (in && kept != convertedScenes_.end() && kept->second.text == text) {
      scenePtr = &kept->second.json;
    } else {
      std::string errors;
      if (!in || !conv->second(scene.path, text, parsed, errors)) {
        Log::Error("content: " + (in ? errors : "cannot read " + root_ + "/" + scene.path));
        ++errorCount;
        return false;
      }
      ConvertedScene& slot = convertedScenes_[scene.path];
      slot.text = std::move(text);
      slot.json = std::move(parsed);
      scenePtr = &slot.json;
    }
  } else if (!ReadJsonFile(root_ + "/" + scene.path, parsed)) {
    return false;
  }
  const Json& j = *scenePtr;
  if (!j.contains("objects") || !j["objects"].is_array()) {
    Log::Error("content: " + scene.path + " has no object list");
    ++errorCount;
    return false;
  }
  auto* rt = Runtime::Current();
  size_t mark = pending_.size();
  Scene* prevScene = scopeScene_;
  scopeScene_ = &scene;
  rt->BeginBuild();
  std::vector<GameObject*> roots;
  for (auto& o : j["objects"]) {
    GameObject* prevRoot = scopeRoot_;
    // Each top-level object is its own scope, so "./" paths cannot reach from one root into
    // another.
    scopeRoot_ = nullptr;
    if (GameObject* go = BuildObject(o, nullptr, scene.path)) roots.push_back(go);
    scopeRoot_ = prevRoot;
  }
  // Done after all roots are built, so a path may name an object listed later in the file, and
  // before any Awake is queued, so Awake finds its references set.
  ResolvePending(mark);
  scopeScene_ = prevScene;
  // Lifecycle calls run once every object and reference of the scene is in place.
  for (size_t i = 0; i + 1 < roots.size(); ++i) rt->QueueAwake(roots[i]);
  rt->EndBuild(roots.empty() ? nullptr : roots.back());
  // False means at least one error was counted, not that nothing was built: the objects that could
  // be made are in the scene.
  return errorCount == errorsBefore;
}

ContentPrefab::ContentPrefab(ContentDatabase* db, std::string id, Json json) : db_(db), json_(std::move(json)) {
  id_ = std::move(id);
}

GameObject* ContentPrefab::Build(Transform* parent) const {
  // Set while this template is being built, so it catches a template that contains itself directly
  // or through others. The caller, BuildObject, then uses a plain object instead.
  if (building_) {
    Log::Error("content: templates/" + id_ + ".json: the template holds itself");
    ++db_->errorCount;
    return nullptr;
  }
  struct Building {
    bool& b;
    explicit Building(bool& flag) : b(flag) { b = true; }
    ~Building() { b = false; }
  } building(building_);
  size_t mark = db_->pending_.size();
  GameObject* prevRoot = db_->scopeRoot_;
  // Cleared so that the template's own root becomes its scope, and "./" paths inside it mean the
  // same wherever it is placed. scopeScene_ is left alone, so other paths still search the scene
  // being loaded.
  db_->scopeRoot_ = nullptr;
  GameObject* go = db_->BuildObject(json_, parent, "templates/" + id_ + ".json");
  db_->scopeRoot_ = prevRoot;
  // Runs as soon as this template is complete, before the rest of the scene is built, so a scene
  // path inside a template cannot reach objects created later.
  db_->ResolvePending(mark);
  return go;
}

}  // namespace engine
