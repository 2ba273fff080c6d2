/*
 * Moves values between pages and the program, carrying bytes apart from the JSON text. Inbound,
 * call_from_js() parses a message and puts the decoded bytes back where null holds their place.
 * Outbound, prepare_answer() lifts the bytes out as base64 and js_from_answer() joins them to the
 * parsed head again. The lists of places and of parts are filled together and matched by index, so
 * their order must stay the same.
 */
#include "js_value.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pylo::webkitgtk {
using toolkit::Json;

namespace {

const char* const kMisplacedBytes = "a call's bytes are not in place";
// Bytes per base64 part of an answer: a multiple of three, so that every part but the last has no
// padding and decodes on its own.
constexpr std::size_t kPartBytes = 48 * 1024;

// Follows `place` from `root`; null when it leads nowhere.
Json* follow(Json& root, const Json& place) {
  // An empty place gives the root itself. Lookups use find() and a bounds check because operator[]
  // would add missing members; a negative index is not unsigned and ends in null.
  Json* at = &root;
  for (const auto& step : place) {
    if (step.is_string() && at->is_object()) {
      auto it = at->find(step.get_ref<const std::string&>());
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (step.is_number_unsigned() && at->is_array() && step.get<std::size_t>() < at->size()) {
      at = &(*at)[step.get<std::size_t>()];
    } else {
      return nullptr;
    }
  }
  return at;
}

// Two base64 digits per 12 bits, looked up at once: the bodies of large downloads pass here.
std::string base64(const std::uint8_t* data, std::size_t size) {
  static const auto pairs = [] {
    constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = {digits[i >> 6], digits[i & 63]};
    return table;
  }();
  // Filled with '=' beforehand, so the tail only writes its digits and the padding is already
  // there. Four bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, o += 4) {
    // "Man" is 0x4d616e: 0x4d6 gives "TW" and 0x16e gives "Fu".
    std::uint32_t v = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    std::memcpy(o, pairs[v >> 12].data(), 2);
    std::memcpy(o + 2, pairs[v & 0xfff].data(), 2);
  }
  if (i < size) {
    // One byte left, "M", gives "TQ=="; two, "Ma", give "TWE=".
    std::uint32_t v = std::uint32_t{data[i]} << 16 | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0);
    std::memcpy(o, pairs[v >> 12].data(), 2);
    if (i + 1 < size) o[2] = pairs[v & 0xfff][0];
  }
  return out;
}

// Walks the value depth first. `place` is one shared path, extended before each descent and
// shortened after it, so it has to be copied when bytes are found.
void take_bytes(Json& value, Json& place, Json& places, std::vector<std::vector<std::string>>& bytes) {
  if (value.is_binary()) {
    const auto& binary = value.get_binary();
    // 100000 bytes become parts of 49152, 49152 and 1696 bytes. Empty bytes get an empty list,
    // which keeps the indices in step with `places`.
    auto& parts = bytes.emplace_back();
    for (std::size_t at = 0; at < binary.size(); at += kPartBytes)
      parts.push_back(base64(binary.data() + at, std::min(kPartBytes, binary.size() - at)));
    places.push_back(Json::array({place, binary.size()}));
    // Last, because this frees the bytes that `binary` refers to.
    value = nullptr;
  } else if (value.is_object()) {
    for (auto& [key, item] : value.items()) {
      if (!item.is_structured() && !item.is_binary()) continue;
      place.push_back(key);
      take_bytes(item, place, places, bytes);
      place.erase(place.end() - 1);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_structured() && !value[i].is_binary()) continue;
      place.push_back(i);
      take_bytes(value[i], place, places, bytes);
      place.erase(place.end() - 1);
    }
  }
}

}  // namespace

Json call_from_js(JSCValue* message) {
  char* text = jsc_value_to_json(message, 0);
  if (text == nullptr) throw std::runtime_error("a call needs a command name");  // undefined, or not JSON-like
  Json call = Json::parse(text, nullptr, false);
  g_free(text);
  if (call.is_discarded()) throw std::runtime_error("a call's value is not JSON");
  if (!call.is_object()) throw std::runtime_error("a call needs a command name");
  auto listed = call.find("bytes");
  if (listed == call.end()) return call;
  Json entries = std::move(*listed);
  call.erase(listed);
  if (!entries.is_array()) throw std::runtime_error(kMisplacedBytes);
  // Creates a null when the call has no args, which an entry with an empty place can then fill.
  Json& args = call["args"];
  for (const auto& entry : entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_array() || !entry[1].is_string())
      throw std::runtime_error(kMisplacedBytes);
    Json* at = follow(args, entry[0]);
    // Only a null may be filled, so an entry cannot overwrite a real value, and naming a place
    // twice fails because it holds bytes by then.
    if (at == nullptr || !at->is_null()) throw std::runtime_error(kMisplacedBytes);
    gsize size = 0;
    guchar* data = g_base64_decode(entry[1].get_ref<const std::string&>().c_str(), &size);
    *at = Json::binary(toolkit::Bytes(data, data + size));
    g_free(data);
  }
  return call;
}

PageAnswer prepare_answer(Json value) {
  PageAnswer answer;
  Json places = Json::array();
  Json place = Json::array();
  take_bytes(value, place, places, answer.bytes);
  // The wrapping array is there for every answer: five bytes alone give [null,[[[],5]]].
  Json head = Json::array({std::move(value)});
  if (!places.empty()) head.push_back(std::move(places));
  answer.head = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  return answer;
}

JSCValue* js_from_answer(JSCContext* context, PageAnswer answer) {
  JSCValue* head = jsc_value_new_from_json(context, answer.head.c_str());
  if (head == nullptr) {
    jsc_context_clear_exception(context);  // the context answers later calls too
    return nullptr;
  }
  // The base64 text becomes strings without passing through JSON text: no escaping, no parsing.
  for (std::size_t i = 0; i < answer.bytes.size(); ++i) {
    GPtrArray* strings = g_ptr_array_new_with_free_func(g_object_unref);
    for (auto& part : answer.bytes[i]) {
      // The string lives on the heap because the GBytes borrows its memory and deletes it with the
      // last reference.
      auto* text = new std::string(std::move(part));
      GBytes* data = g_bytes_new_with_free_func(
          text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
      g_ptr_array_add(strings, jsc_value_new_string_from_bytes(context, data));
      g_bytes_unref(data);
    }
    JSCValue* parts = jsc_value_new_array_from_garray(context, strings);
    g_ptr_array_unref(strings);
    // Index 0 is the value and 1 the places, so the first list of parts goes to 2.
    jsc_value_object_set_property_at_index(head, static_cast<guint>(i + 2), parts);
    g_object_unref(parts);
  }
  return head;
}

}  // namespace pylo::webkitgtk
