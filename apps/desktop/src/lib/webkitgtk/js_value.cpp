#include "js_value.hpp"

#include <stdexcept>
#include <string>

namespace pylo::webkitgtk {
using toolkit::Json;

namespace {

void bytes_from_markers(Json& j) {
  if (j.is_object()) {
    if (j.size() == 1 && j.contains(kBytesKey) && j[kBytesKey].is_string()) {
      const auto& text = j[kBytesKey].get_ref<const std::string&>();
      gsize size = 0;
      guchar* data = g_base64_decode(text.c_str(), &size);
      j = Json::binary(toolkit::Bytes(data, data + size));
      g_free(data);
      return;
    }
    for (auto& [key, item] : j.items()) bytes_from_markers(item);
  } else if (j.is_array()) {
    for (auto& item : j) bytes_from_markers(item);
  }
}

Json markers_from_bytes(const Json& j) {
  if (j.is_binary()) {
    const auto& bytes = j.get_binary();
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    Json out = {{kBytesKey, text}};
    g_free(text);
    return out;
  }
  if (j.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : j.items()) out[key] = markers_from_bytes(item);
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const auto& item : j) out.push_back(markers_from_bytes(item));
    return out;
  }
  return j;
}

bool has_binary(const Json& j) {
  if (j.is_binary()) return true;
  if (j.is_structured())
    for (const auto& item : j)
      if (has_binary(item)) return true;
  return false;
}

}  // namespace

Json json_from_js(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return nullptr;  // undefined, or a value JSON cannot hold
  Json out = Json::parse(text, nullptr, false);
  g_free(text);
  if (out.is_discarded()) throw std::runtime_error("a call's value is not JSON");
  bytes_from_markers(out);
  return out;
}

JSCValue* js_from_json(JSCContext* context, const Json& value) {
  std::string text = (has_binary(value) ? markers_from_bytes(value) : value)
                         .dump(-1, ' ', false, Json::error_handler_t::replace);
  return jsc_value_new_from_json(context, text.c_str());
}

}  // namespace pylo::webkitgtk
