#pragma once
// The events each page subscribed to, kept on the native side: events go only to the pages that
// asked for them, whatever a page does to its own scripts. A page is one load of a window's top
// document; when the window loads another one, the subscriptions of the page before are gone.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace pylo::toolkit {

class EventSubscriptions {
 public:
  // Page loads are numbered in the order they happen, across all windows. Returns the
  // subscription's id.
  std::uint64_t subscribe(const std::string& window_label, std::uint64_t page_load, const std::string& event);
  void unsubscribe(const std::string& window_label, std::uint64_t page_load, const std::string& event,
                   std::uint64_t id);
  bool subscribed(const std::string& window_label, std::uint64_t page_load, const std::string& event) const;

 private:
  struct Page {
    std::uint64_t load = 0;
    std::multimap<std::string, std::uint64_t> events;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Page> pages_;  // by window label: the latest page that subscribed
  std::uint64_t next_id_ = 1;
};

}  // namespace pylo::toolkit
