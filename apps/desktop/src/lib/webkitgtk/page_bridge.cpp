#include "page_bridge.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "bridge_scripts.hpp"
#include "js_value.hpp"

namespace pylo::webkitgtk {
namespace {

using toolkit::Json;

// WebKit hands a page no error text at all for bytes that are not UTF-8; such bytes become U+FFFD.
std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Answers one page call once. The WebKit objects are touched only on the main thread: an answer
// given there goes out at once; one from another thread, and the refusal of a call dropped
// unanswered, travel there with them. The answer's bytes are encoded on the answering thread.
class ScriptReplyResponder final : public toolkit::Responder {
 public:
  ScriptReplyResponder(Lifetime alive, WebKitScriptMessageReply* reply, JSCContext* context)
      : alive_(std::move(alive)),
        reply_(webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref),
        context_(JSC_CONTEXT(g_object_ref(context)), g_object_unref) {}
  ~ScriptReplyResponder() override {
    if (!answered_.exchange(true)) finish(std::nullopt, "the call ended without an answer");
  }
  void resolve(Json value) override {
    if (!answered_.exchange(true)) finish(prepare_answer(std::move(value)), {});
  }
  void reject(std::string message) override {
    if (!answered_.exchange(true)) finish(std::nullopt, valid_utf8(message));
  }

 private:
  void finish(std::optional<PageAnswer> answer, std::string error) {
    auto send = [reply = std::move(reply_), context = std::move(context_), answer = std::move(answer),
                 error = std::move(error)]() mutable {
      JSCValue* js = answer ? js_from_answer(context.get(), std::move(*answer)) : nullptr;
      if (js != nullptr) {
        webkit_script_message_reply_return_value(reply.get(), js);
        g_object_unref(js);
      } else {
        webkit_script_message_reply_return_error_message(
            reply.get(), answer ? "the answer cannot be sent to the page" : error.c_str());
      }
    };
    if (g_main_context_is_owner(g_main_context_default()) && !alive_.expired()) {
      send();
    } else {
      post_to_main(alive_, std::move(send));
    }
  }

  Lifetime alive_;
  std::shared_ptr<WebKitScriptMessageReply> reply_;
  std::shared_ptr<JSCContext> context_;
  std::atomic<bool> answered_{false};
};

}  // namespace

void add_bridge_scripts(WebKitUserContentManager* content, const std::optional<std::string>& document_start_script) {
  auto add = [content](WebKitUserScript* script) {
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  // The main world's half first: it must listen before the relay posts its port.
  add(webkit_user_script_new(kMainWorldScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  add(webkit_user_script_new_for_world(kRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr));
  if (document_start_script)
    add(webkit_user_script_new(document_start_script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

std::expected<toolkit::InvokeRequest, std::string> request_from_message(JSCValue* message) {
  toolkit::InvokeRequest request;
  try {
    Json call = call_from_js(message);
    if (!call.contains("cmd") || !call["cmd"].is_string()) throw std::runtime_error("a call needs a command name");
    request.command = call["cmd"].get<std::string>();
    Json args = call.value("args", Json());
    if (args.is_null()) args = Json::object();
    if (!args.is_object()) throw std::runtime_error("the arguments of " + request.command + " must be an object");
    request.args = std::move(args);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return request;
}

toolkit::ResponderPtr reply_responder(Lifetime alive, WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::make_shared<ScriptReplyResponder>(std::move(alive), reply, context);
}

}  // namespace pylo::webkitgtk
