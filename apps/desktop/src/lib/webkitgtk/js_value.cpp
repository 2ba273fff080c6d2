#include "js_value.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace pylo::webkitgtk {
using toolkit::Json;

namespace {

constexpr int kMaxDepth = 128;  // deeper values are refused rather than overflow the stack

Json bytes_of(const void* data, gsize size) {
  auto* p = static_cast<const std::uint8_t*>(data);
  return Json::binary(toolkit::Bytes(p, p + size));
}

Json convert(JSCValue* v, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("value nested too deeply");
  if (jsc_value_is_undefined(v) || jsc_value_is_null(v)) return nullptr;
  if (jsc_value_is_boolean(v)) return static_cast<bool>(jsc_value_to_boolean(v));
  if (jsc_value_is_number(v)) {
    double d = jsc_value_to_double(v);
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
      return static_cast<std::int64_t>(d);
    if (!std::isfinite(d)) return nullptr;  // as JSON.stringify does
    return d;
  }
  if (jsc_value_is_string(v)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    Json out = std::string(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
    return out;
  }
  if (jsc_value_is_typed_array(v)) {
    gsize count = 0;
    gpointer data = jsc_value_typed_array_get_data(v, &count);
    return bytes_of(data, jsc_value_typed_array_get_size(v));
  }
  if (jsc_value_is_array_buffer(v)) {
    gsize size = 0;
    gpointer data = jsc_value_array_buffer_get_data(v, &size);
    return bytes_of(data, size);
  }
  if (jsc_value_is_function(v)) return nullptr;
  if (jsc_value_is_array(v)) {
    Json out = Json::array();
    JSCValue* length = jsc_value_object_get_property(v, "length");
    auto n = static_cast<guint>(jsc_value_to_int32(length));
    g_object_unref(length);
    for (guint i = 0; i < n; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(v, i);
      out.push_back(convert(item, depth + 1));
      g_object_unref(item);
    }
    return out;
  }
  if (jsc_value_is_object(v)) {
    Json out = Json::object();
    gchar** names = jsc_value_object_enumerate_properties(v);
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
      JSCValue* item = jsc_value_object_get_property(v, *name);
      if (!jsc_value_is_undefined(item) && !jsc_value_is_function(item)) out[*name] = convert(item, depth + 1);
      g_object_unref(item);
    }
    g_strfreev(names);
    return out;
  }
  return nullptr;
}

bool has_binary(const Json& j) {
  if (j.is_binary()) return true;
  if (j.is_structured())
    for (const auto& item : j)
      if (has_binary(item)) return true;
  return false;
}

JSCValue* build(JSCContext* ctx, const Json& j) {
  switch (j.type()) {
    case Json::value_t::binary: {
      const auto& bytes = j.get_binary();
      void* copy = g_memdup2(bytes.data(), bytes.size());
      return jsc_value_new_array_buffer(ctx, copy, bytes.size(), g_free, copy);
    }
    case Json::value_t::array: {
      GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
      for (const auto& item : j) g_ptr_array_add(items, build(ctx, item));
      JSCValue* out = jsc_value_new_array_from_garray(ctx, items);
      g_ptr_array_unref(items);
      return out;
    }
    case Json::value_t::object: {
      JSCValue* out = jsc_value_new_object(ctx, nullptr, nullptr);
      for (const auto& [key, item] : j.items()) {
        JSCValue* value = build(ctx, item);
        jsc_value_object_set_property(out, key.c_str(), value);
        g_object_unref(value);
      }
      return out;
    }
    default: {
      std::string text = j.dump();
      return jsc_value_new_from_json(ctx, text.c_str());
    }
  }
}

}  // namespace

Json json_from_js(JSCValue* value) { return convert(value, 0); }

JSCValue* js_from_json(JSCContext* context, const Json& value) {
  if (!has_binary(value)) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return jsc_value_new_from_json(context, text.c_str());
  }
  return build(context, value);
}

}  // namespace pylo::webkitgtk
