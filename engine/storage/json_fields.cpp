/*
 * Reads range-checked numbers from JSON, turns floats into JSON values and words the errors. The
 * readers return false with error set and leave their outputs untouched on failure. An error path
 * grows from the inside out: PrefixPath puts a step in front, and FinishPath drops the leading
 * dot.
 */
#include "engine/storage/json_fields.h"

#include <charconv>
#include <cstdlib>

namespace engine::json_detail {

const char* KindName(const OrderedJson& j) {
  switch (j.type()) {
    case OrderedJson::value_t::null: return "null";
    case OrderedJson::value_t::boolean: return "a boolean";
    case OrderedJson::value_t::number_integer:
    case OrderedJson::value_t::number_unsigned:
    case OrderedJson::value_t::number_float: return "a number";
    case OrderedJson::value_t::string: return "a string";
    case OrderedJson::value_t::array: return "an array";
    case OrderedJson::value_t::object: return "an object";
    default: return "binary data";
  }
}

std::string Expected(const char* what, const OrderedJson& j) { return std::string("expected ") + what + ", got " + KindName(j); }

// The colon goes in with the first step only. A null at x gives ".x: expected...", then step "[2]"
// gives "[2].x: expected...". A bare message must therefore not start with a dot or bracket.
void PrefixPath(std::string& error, const std::string& step) {
  std::string head = !step.empty() && step[0] == '[' ? step : "." + step;
  bool hasPath = !error.empty() && (error[0] == '.' || error[0] == '[');
  error = head + (hasPath ? "" : ": ") + error;
}

std::string FinishPath(const std::string& error) {
  return !error.empty() && error[0] == '.' ? error.substr(1) : error;
}

namespace {
std::string RangeError(const OrderedJson& j, std::int64_t lo, std::uint64_t hi, bool isSigned) {
  return j.dump() + " is out of range [" + (isSigned ? std::to_string(lo) : std::string("0")) + ", " +
         std::to_string(hi) + "]";
}
}  // namespace

// Success writes s when isSigned is set and u otherwise. Non-negative values are compared with hi
// alone, so lo must be zero or below, and a signed hi must fit in 64 signed bits.
bool ReadInteger(const OrderedJson& j, std::int64_t lo, std::uint64_t hi, bool isSigned, std::int64_t& s,
                 std::uint64_t& u, std::string& error) {
  // The value as sign and magnitude, so every 64-bit number on both sides fits.
  bool negative = false;
  std::uint64_t mag = 0;
  // Tested first because the library's is_number_integer is also true for unsigned values.
  if (j.is_number_unsigned()) {
    mag = j.get<std::uint64_t>();
  } else if (j.is_number_integer()) {
    std::int64_t v = j.get<std::int64_t>();
    negative = v < 0;
    // Adding 1 before negating avoids overflow at the lowest 64-bit value; -5 becomes 4, then 5.
    mag = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    // 3.0 is accepted as 3, while 3.5 is refused.
    if (!std::isfinite(d) || std::trunc(d) != d) return error = "expected a whole number, got " + j.dump(), false;
    // Both bounds are powers of two, exact in a double.
    if (d < -9223372036854775808.0 || d >= 18446744073709551616.0) return error = RangeError(j, lo, hi, isSigned), false;
    negative = d < 0;
    if (negative) {
      std::int64_t v = static_cast<std::int64_t>(d);
      mag = static_cast<std::uint64_t>(-(v + 1)) + 1;
    } else {
      mag = static_cast<std::uint64_t>(d);
    }
  } else {
    return error = Expected("an integer", j), false;
  }
  if (negative) {
    // For lo = -128 the limit is 127 + 1 = 128, so -129 is rejected.
    std::uint64_t limit = isSigned ? static_cast<std::uint64_t>(-(lo + 1)) + 1 : 0;
    if (!isSigned || mag > limit) return error = RangeError(j, lo, hi, isSigned), false;
    // Negates without overflow: a magnitude of 128 gives -127 - 1 = -128.
    s = -static_cast<std::int64_t>(mag - 1) - 1;
    return true;
  }
  if (mag > hi) return error = RangeError(j, lo, hi, isSigned), false;
  if (isSigned) {
    s = static_cast<std::int64_t>(mag);
  } else {
    u = mag;
  }
  return true;
}

OrderedJson FloatValue(float f) {
  if (!std::isfinite(f)) return nullptr;  // JSON has no NaN or infinity
  char buf[64];
  // One byte is held back for the terminator, which to_chars does not write and strtod needs.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
  *r.ptr = '\0';
  // Going through the float's shortest text keeps 0.1f as 0.1 instead of 0.10000000149011612.
  return std::strtod(buf, nullptr);
}

// Integers in the JSON are accepted too, and both bounds are inclusive.
bool ReadFloating(const OrderedJson& j, double lo, double hi, double& out, std::string& error) {
  if (!j.is_number()) return error = Expected("a number", j), false;
  double d = j.get<double>();
  if (d < lo || d > hi) return error = j.dump() + " is out of range for this number", false;
  out = d;
  return true;
}

}  // namespace engine::json_detail
