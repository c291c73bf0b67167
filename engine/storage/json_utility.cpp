#include "engine/storage/json_utility.h"

namespace engine {

bool JsonUtility::Parse(const std::string& text, OrderedJson& out, std::string& error) {
  try {
    out = OrderedJson::parse(text);
  } catch (const OrderedJson::parse_error& e) {
    // e.what() starts with "[json.exception.parse_error.101] "; the rest says where and why.
    std::string what = e.what();
    auto cut = what.find("] ");
    error = "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2));
    return false;
  } catch (const std::exception& e) {
    // Valid syntax the reader cannot hold, such as a number past a double's range (1e400):
    // nlohmann raises out_of_range rather than parse_error for it.
    std::string what = e.what();
    auto cut = what.find("] ");
    error = "unreadable JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2));
    return false;
  }
  return true;
}

}  // namespace engine
