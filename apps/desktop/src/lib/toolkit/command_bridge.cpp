/*
 * Takes each call from a page through permission, argument and routing checks to a facility or to
 * the application's commands, and decides which pages receive an event. Listening records a
 * subscription by window and page load; delivers consults those records again at each emit. Deep
 * links arrive through a receiver, hop to the main thread and go out as an event, or wait until a
 * page subscribes. The closed flag, the waiting links and the delivery flag have no lock and rely
 * on main-thread use. After close, calls are refused and arriving links dropped.
 */
#include "command_bridge.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "facility_commands.hpp"
#include "json_number.hpp"
#include "once_responder.hpp"

namespace pylo::toolkit {
namespace {

bool valid_event_name(const std::string& name) {
  // all_of is true for an empty string, so emptiness is tested on its own.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

std::expected<std::string, std::string> string_arg(const InvokeRequest& request, const char* key) {
  auto it = request.args.find(key);
  if (it == request.args.end() || !it->is_string())
    return std::unexpected(fmt::format("invalid argument `{}` of command {}: expected a string", key, request.command));
  return it->get<std::string>();
}

}  // namespace

CommandBridge::CommandBridge(BridgeParts parts)
    : runtime_(std::make_unique<Runtime>()),
      permissions_(std::move(parts.permissions)),
      app_commands_(std::move(parts.app_commands)),
      http_(std::make_unique<HttpFacility>(*runtime_, std::move(parts.cookie_jar))),
      opener_(std::move(parts.launcher)),
      deep_links_(std::move(parts.deep_links)),
      app_(parts.app) {
  if (deep_links_ && app_ != nullptr)
    deep_links_->set_receiver([this](std::vector<std::string> links) {
      // The receiver only queues the links, so hand_over touches the bridge's unlocked state on
      // the main thread, whichever thread the links came in on.
      app_->run_on_main([this, links = std::move(links)]() mutable { hand_over(std::move(links)); });
    });
}

CommandBridge::~CommandBridge() {
  if (deep_links_) deep_links_->close();
  // Wake every waiting facility task, then let the pools finish before the facilities go.
  http_->cancel_all();
  // Worker tasks capture this and use the opener, so the runtime goes here, while all other
  // members still exist, and not in its turn as the last member.
  runtime_.reset();
}

void CommandBridge::handle(InvokeRequest request, ResponderPtr raw_responder) {
  // Wrapped before the first refusal, so that every path below answers through the wrapper,
  // including the catch, which can run after a handler has already answered.
  ResponderPtr responder = std::make_shared<OnceResponder>(std::move(raw_responder), request.command);
  if (closed_) return responder->reject(fmt::format("command {} refused: the application is exiting", request.command));
  // Checked before the arguments are looked at, so a caller without the grant learns only that.
  // The scope that comes back limits which addresses the HTTP facility may reach for this call.
  auto scope = permissions_.check(request.command, request.window_label, request.page_url);
  if (!scope) return responder->reject(scope.error());
  if (!request.args.is_object())
    return responder->reject(fmt::format("arguments of command {} must be an object", request.command));
  try {
    // Names with the facility prefix never reach the application's commands, so the application
    // cannot answer or replace one.
    if (request.command.starts_with(facility::kPrefix)) {
      handle_facility(request, *scope, responder);
    } else if (!app_commands_(request, responder, *runtime_)) {
      responder->reject(fmt::format("command {} not found", request.command));
    }
  } catch (const std::exception& e) {
    responder->reject(fmt::format("command {} failed: {}", request.command, e.what()));
  }
}

void CommandBridge::close() {
  // Links already queued for the main thread may still arrive after this; hand_over sees the flag
  // and drops them.
  closed_ = true;
  if (deep_links_) deep_links_->close();
  http_->cancel_all();
}

void CommandBridge::handle_facility(const InvokeRequest& request, const AddressScope& scope,
                                    const ResponderPtr& responder) {
  using namespace facility;
  const std::string& command = request.command;
  if (command == kEventListen) return listen(request, responder);
  if (command == kEventUnlisten) return unlisten(request, responder);
  if (command == kDeepLinkGetCurrent) {
    auto current = deep_links_ ? deep_links_->current() : std::nullopt;
    return responder->resolve(current ? Json(*current) : Json(nullptr));
  }
  if (command == kOpenerOpenUrl) {
    auto url = string_arg(request, "url");
    if (!url) return responder->reject(url.error());
    // Checked before the work is queued, so a refused address is answered at once and takes no
    // worker.
    if (auto checked = opener_.check(*url); !checked) return responder->reject(checked.error());
    // Starting the handler may take a moment; the main thread does not wait for it.
    return runtime_->spawn_blocking([this, url = *url, responder] {
      auto opened = opener_.open(url);
      opened ? responder->resolve(nullptr) : responder->reject(opened.error());
    });
  }
  if (command.starts_with("plugin:http|")) return http_->handle(command, request.args, scope, responder);
  responder->reject(fmt::format("command {} not found", command));
}

void CommandBridge::listen(const InvokeRequest& request, const ResponderPtr& responder) {
  auto event = string_arg(request, "event");
  if (!event) return responder->reject(event.error());
  if (!valid_event_name(*event))
    return responder->reject(fmt::format("invalid event name \"{}\": letters, digits, -, /, : and _ only", *event));
  // A facility's events carry what its commands would answer (deep links carry sign-in codes),
  // so only callers granted the facility may subscribe to them.
  if (auto granted = permissions_.check(permission_for(*event), request.window_label, request.page_url); !granted)
    return responder->reject(fmt::format("event {} not allowed on window \"{}\"", *event, request.window_label));
  responder->resolve(subscriptions_.subscribe(request.window_label, request.page_load, *event));
  if (*event == facility::kDeepLinkEvent && !undelivered_links_.empty() && app_ != nullptr) {
    // Queued behind the answer; the page's bridge has its handler in place before it asks.
    app_->run_on_main([this] {
      // The list is emptied before the loop because hand_over puts a batch back when no page takes
      // it; looping over the member itself would change it while it is being read.
      for (auto& links : std::exchange(undelivered_links_, {})) hand_over(std::move(links));
    });
  }
}

// A batch counts as delivered as soon as one page accepts it; otherwise it is kept whole, in order
// of arrival. The flag is cleared before the emit so that an earlier delivery cannot count for
// this batch.
void CommandBridge::hand_over(std::vector<std::string> links) {
  if (closed_) return;
  // On the main thread the event goes out at once, asking delivers() of every page.
  links_delivered_ = false;
  app_->emit(facility::kDeepLinkEvent, Json(links));
  if (!links_delivered_) undelivered_links_.push_back(std::move(links));
}

void CommandBridge::unlisten(const InvokeRequest& request, const ResponderPtr& responder) {
  auto event = string_arg(request, "event");
  if (!event) return responder->reject(event.error());
  auto arg = request.args.find("eventId");
  // A missing id and one that is not a whole number both end up empty here and share the refusal
  // below.
  auto id = arg == request.args.end() ? std::nullopt : whole_number(*arg);
  if (!id)
    return responder->reject(
        fmt::format("invalid argument `eventId` of command {}: expected a listener id", request.command));
  subscriptions_.unsubscribe(request.window_label, request.page_load, *event, *id);
  responder->resolve(nullptr);
}

// The grants are checked again for the page as it is now: a page keeps its subscriptions only
// while it stays, but its address may have moved on within the same load.
bool CommandBridge::delivers(const EventTarget& page, const std::string& event) const {
  const bool yes = subscriptions_.subscribed(page.window_label, page.page_load, event) &&
                   permissions_.check(permission_for(event), page.window_label, page.page_url).has_value();
  if (yes && event == facility::kDeepLinkEvent) links_delivered_ = true;
  return yes;
}

const char* CommandBridge::permission_for(const std::string& event) {
  return event.starts_with("deep-link://") ? facility::kDeepLinkGetCurrent : facility::kEventListen;
}

}  // namespace pylo::toolkit
