#pragma once
// The seam between a webview backend and the command bridge: one call from a page, and the
// one-shot answer to it. Nothing here knows about GTK or WebKit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pylo::toolkit {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// One call as a page made it. Byte arrays the page passed (Uint8Array / ArrayBuffer) arrive as
// Json binary values; everything else is plain JSON.
struct InvokeRequest {
  std::string command;
  Json args = Json::object();
  std::string window_label;     // label of the window whose top frame called
  std::string page_url;         // address of that window's current top-level page
  std::uint64_t page_load = 0;  // that page's load: loads are numbered in order, across all windows
};

// A window's current top-level page, as an event is about to be delivered to it.
struct EventTarget {
  std::string window_label;
  std::string page_url;
  std::uint64_t page_load = 0;
};

// Answers one call exactly once, from any thread; later answers are dropped. A Json binary value
// in an answer reaches the page as an ArrayBuffer.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(std::string message) = 0;
};
using ResponderPtr = std::shared_ptr<Responder>;

// Whatever receives every call a page makes (the command bridge), and so knows which page
// subscribed to which event. Called on the main thread.
class InvokeHandler {
 public:
  virtual ~InvokeHandler() = default;
  virtual void handle(InvokeRequest request, ResponderPtr responder) = 0;
  // Whether `page` is to receive `event`: it subscribed to it and may still.
  virtual bool delivers(const EventTarget& page, const std::string& event) const = 0;
  // The application is exiting: take nothing more from outside, end what waits, and refuse the
  // calls that still come.
  virtual void close() {}
};

}  // namespace pylo::toolkit
