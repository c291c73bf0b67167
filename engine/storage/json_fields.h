#pragma once
// Field-by-field JSON conversion. A record lists its stored members once:
//   template <class V> void Fields(V& v) { v("level", level); v("name", name); }
// and JsonWriteVisitor / JsonReadVisitor walk that list. Each member type converts through
// JsonField<T>; another module adds a type (object references, say) by specialising it:
//   template <> struct engine::JsonField<MyRef> {
//     static void Write(nlohmann::ordered_json& j, const MyRef& v);
//     static bool Read(const nlohmann::ordered_json& j, MyRef& v, std::string& error);
//   };
// Read either fills the value and returns true, or sets `error` and returns false; callers
// read into a copy, so a failed read leaves the caller's value as it was.
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"

namespace engine {

using OrderedJson = nlohmann::ordered_json;

/// Conversion of one value type; specialise for new types. The primary template is left undefined
/// so an unsupported member type fails to compile at the record that uses it.
template <class T, class Enable = void>
struct JsonField;

namespace json_detail {
/// "an integer", "a string", ... for error texts.
const char* KindName(const OrderedJson& j);
/// "expected <what>, got <kind of j>".
std::string Expected(const char* what, const OrderedJson& j);
/// Puts a path step (a member name or "[3]") in front of an error coming from inside a value.
/// Errors that carry a path start with '.' or '['; FinishPath drops the leading '.'.
void PrefixPath(std::string& error, const std::string& step);
std::string FinishPath(const std::string& error);
/// Reads a whole number into the range [lo, hi]; fractions and out-of-range numbers are errors.
bool ReadInteger(const OrderedJson& j, std::int64_t lo, std::uint64_t hi, bool isSigned, std::int64_t& s,
                 std::uint64_t& u, std::string& error);
/// Shortest decimal that reads back as the same float; non-finite values become null.
OrderedJson FloatValue(float f);
bool ReadFloating(const OrderedJson& j, double lo, double hi, double& out, std::string& error);

/// Record types: they list their stored members with Fields.
struct FieldProbe {
  template <class T>
  void operator()(const char*, T&) {}
};
template <class T>
concept HasFields = std::is_class_v<T> && requires(T& t, FieldProbe& p) { t.Fields(p); };
}  // namespace json_detail

/// Writes each member into a JSON object, in the order Fields lists them.
class JsonWriteVisitor {
 public:
  explicit JsonWriteVisitor(OrderedJson& object) : object(object) {}
  template <class T>
  void operator()(const char* name, const T& value) {
    JsonField<T>::Write(object[name], value);
  }

 private:
  OrderedJson& object;
};

/// Reads each member present in a JSON object; absent members keep their value. The first
/// failure stops the walk and is kept, with the member's path, in Error().
class JsonReadVisitor {
 public:
  explicit JsonReadVisitor(const OrderedJson& object) : object(object) {}
  template <class T>
  void operator()(const char* name, T& value) {
    if (!error.empty()) return;
    auto it = object.find(name);
    if (it == object.end()) return;
    if (!JsonField<T>::Read(*it, value, error)) {
      if (error.empty()) error = "invalid value";
      json_detail::PrefixPath(error, name);
    }
  }
  bool Ok() const { return error.empty(); }
  /// "member.inner[2]: expected a string, got a number"; empty when all went well.
  std::string Error() const { return json_detail::FinishPath(error); }
  /// The same with the path in the nesting form that PrefixPath extends.
  const std::string& RawError() const { return error; }

 private:
  const OrderedJson& object;
  std::string error;
};

// --- the supported types ---------------------------------------------------------------------------

template <>
struct JsonField<bool> {
  static void Write(OrderedJson& j, bool v) { j = v; }
  static bool Read(const OrderedJson& j, bool& v, std::string& error) {
    if (!j.is_boolean()) return error = json_detail::Expected("true or false", j), false;
    v = j.get<bool>();
    return true;
  }
};

template <class T>
struct JsonField<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Write(OrderedJson& j, T v) {
    if constexpr (std::is_signed_v<T>) {
      j = static_cast<std::int64_t>(v);
    } else {
      j = static_cast<std::uint64_t>(v);
    }
  }
  static bool Read(const OrderedJson& j, T& v, std::string& error) {
    std::int64_t s = 0;
    std::uint64_t u = 0;
    constexpr std::int64_t lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr std::uint64_t hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!json_detail::ReadInteger(j, lo, hi, std::is_signed_v<T>, s, u, error)) return false;
    v = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
    return true;
  }
};

template <class T>
struct JsonField<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Write(OrderedJson& j, T v) {
    if constexpr (std::is_same_v<T, float>) {
      j = json_detail::FloatValue(v);
    } else if (std::isfinite(static_cast<double>(v))) {
      j = static_cast<double>(v);
    } else {
      j = nullptr;
    }
  }
  static bool Read(const OrderedJson& j, T& v, std::string& error) {
    double d = 0;
    constexpr double hi = std::is_same_v<T, float> ? static_cast<double>(std::numeric_limits<float>::max())
                                                   : std::numeric_limits<double>::max();
    if (!json_detail::ReadFloating(j, -hi, hi, d, error)) return false;
    v = static_cast<T>(d);
    return true;
  }
};

template <>
struct JsonField<std::string> {
  static void Write(OrderedJson& j, const std::string& v) { j = v; }
  static bool Read(const OrderedJson& j, std::string& v, std::string& error) {
    if (!j.is_string()) return error = json_detail::Expected("a string", j), false;
    v = j.get_ref<const std::string&>();
    return true;
  }
};

/// Enums are stored as their underlying number.
template <class T>
struct JsonField<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Write(OrderedJson& j, T v) { JsonField<U>::Write(j, static_cast<U>(v)); }
  static bool Read(const OrderedJson& j, T& v, std::string& error) {
    U u{};
    if (!JsonField<U>::Read(j, u, error)) return false;
    v = static_cast<T>(u);
    return true;
  }
};

/// Records: a nested object; members it lacks keep their value.
template <class T>
struct JsonField<T, std::enable_if_t<json_detail::HasFields<T>>> {
  static void Write(OrderedJson& j, const T& v) {
    j = OrderedJson::object();
    JsonWriteVisitor w(j);
    // Fields is written once for reading and writing, so it is not const; the write visitor only reads.
    const_cast<T&>(v).Fields(w);
  }
  static bool Read(const OrderedJson& j, T& v, std::string& error) {
    if (!j.is_object()) return error = json_detail::Expected("an object", j), false;
    JsonReadVisitor r(j);
    v.Fields(r);
    if (!r.Ok()) return error = r.RawError(), false;
    return true;
  }
};

namespace json_detail {
// Math types read like records: {"x":1,"y":2}, absent members kept.
template <std::size_t N>
struct FloatMembers {
  static void Write(OrderedJson& j, const std::array<std::pair<const char*, float>, N>& m) {
    j = OrderedJson::object();
    for (auto& [name, value] : m) j[name] = FloatValue(value);
  }
  static bool Read(const OrderedJson& j, const std::array<std::pair<const char*, float*>, N>& m, std::string& error) {
    if (!j.is_object()) return error = Expected("an object", j), false;
    std::array<float, N> got{};
    for (std::size_t i = 0; i < N; ++i) {
      got[i] = *m[i].second;
      auto it = j.find(m[i].first);
      if (it != j.end() && !JsonField<float>::Read(*it, got[i], error)) return PrefixPath(error, m[i].first), false;
    }
    for (std::size_t i = 0; i < N; ++i) *m[i].second = got[i];
    return true;
  }
};
}  // namespace json_detail

template <>
struct JsonField<Vector2> {
  static void Write(OrderedJson& j, const Vector2& v) { json_detail::FloatMembers<2>::Write(j, {{{"x", v.x}, {"y", v.y}}}); }
  static bool Read(const OrderedJson& j, Vector2& v, std::string& e) {
    return json_detail::FloatMembers<2>::Read(j, {{{"x", &v.x}, {"y", &v.y}}}, e);
  }
};
template <>
struct JsonField<Vector3> {
  static void Write(OrderedJson& j, const Vector3& v) {
    json_detail::FloatMembers<3>::Write(j, {{{"x", v.x}, {"y", v.y}, {"z", v.z}}});
  }
  static bool Read(const OrderedJson& j, Vector3& v, std::string& e) {
    return json_detail::FloatMembers<3>::Read(j, {{{"x", &v.x}, {"y", &v.y}, {"z", &v.z}}}, e);
  }
};
template <>
struct JsonField<Quaternion> {
  static void Write(OrderedJson& j, const Quaternion& v) {
    json_detail::FloatMembers<4>::Write(j, {{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}}});
  }
  static bool Read(const OrderedJson& j, Quaternion& v, std::string& e) {
    return json_detail::FloatMembers<4>::Read(j, {{{"x", &v.x}, {"y", &v.y}, {"z", &v.z}, {"w", &v.w}}}, e);
  }
};
template <>
struct JsonField<Color> {
  static void Write(OrderedJson& j, const Color& v) {
    json_detail::FloatMembers<4>::Write(j, {{{"r", v.r}, {"g", v.g}, {"b", v.b}, {"a", v.a}}});
  }
  static bool Read(const OrderedJson& j, Color& v, std::string& e) {
    return json_detail::FloatMembers<4>::Read(j, {{{"r", &v.r}, {"g", &v.g}, {"b", &v.b}, {"a", &v.a}}}, e);
  }
};

/// Arrays replace the whole vector; each element starts from T{}.
template <class T, class A>
struct JsonField<std::vector<T, A>> {
  static void Write(OrderedJson& j, const std::vector<T, A>& v) {
    j = OrderedJson::array();
    for (const T& e : v) JsonField<T>::Write(j.emplace_back(), e);
  }
  static bool Read(const OrderedJson& j, std::vector<T, A>& v, std::string& error) {
    if (!j.is_array()) return error = json_detail::Expected("an array", j), false;
    std::vector<T, A> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      T e{};
      if (!JsonField<T>::Read(j[i], e, error)) return json_detail::PrefixPath(error, "[" + std::to_string(i) + "]"), false;
      out.push_back(std::move(e));
    }
    v = std::move(out);
    return true;
  }
};

/// Fixed-size arrays want exactly N elements.
template <class T, std::size_t N>
struct JsonField<std::array<T, N>> {
  static void Write(OrderedJson& j, const std::array<T, N>& v) {
    j = OrderedJson::array();
    for (const T& e : v) JsonField<T>::Write(j.emplace_back(), e);
  }
  static bool Read(const OrderedJson& j, std::array<T, N>& v, std::string& error) {
    if (!j.is_array() || j.size() != N) {
      error = json_detail::Expected(("an array of " + std::to_string(N)).c_str(), j);
      if (j.is_array()) error += " of " + std::to_string(j.size());
      return false;
    }
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i)
      if (!JsonField<T>::Read(j[i], out[i], error)) return json_detail::PrefixPath(error, "[" + std::to_string(i) + "]"), false;
    v = std::move(out);
    return true;
  }
};

/// Objects with arbitrary names replace the whole map.
template <class T, class C, class A>
struct JsonField<std::map<std::string, T, C, A>> {
  static void Write(OrderedJson& j, const std::map<std::string, T, C, A>& v) {
    j = OrderedJson::object();
    for (const auto& [k, e] : v) JsonField<T>::Write(j[k], e);
  }
  static bool Read(const OrderedJson& j, std::map<std::string, T, C, A>& v, std::string& error) {
    if (!j.is_object()) return error = json_detail::Expected("an object", j), false;
    std::map<std::string, T, C, A> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      T e{};
      if (!JsonField<T>::Read(it.value(), e, error)) return json_detail::PrefixPath(error, it.key()), false;
      out[it.key()] = std::move(e);
    }
    v = std::move(out);
    return true;
  }
};

}  // namespace engine
