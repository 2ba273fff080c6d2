/*
 * Keeps, for each window label, the subscriptions of one page load, under a mutex that every
 * method takes. A subscription from a higher load number replaces the older page's whole record,
 * and lookups with a different number find nothing.
 */
#include "event_subscriptions.hpp"

#include <algorithm>

namespace pylo::toolkit {

std::uint64_t EventSubscriptions::subscribe(const std::string& window_label, std::uint64_t page_load,
                                            const std::string& event) {
  std::lock_guard lock(mutex_);
  // An id is used up even when the page turns out to be stale; unsubscribing with it then removes
  // nothing.
  std::uint64_t id = next_id_++;
  Page& page = pages_[window_label];
  if (page_load > page.load) page = Page{page_load, {}};
  // A call of a page that has been replaced meanwhile subscribes nothing.
  if (page_load == page.load) page.events.emplace(event, id);
  return id;
}

void EventSubscriptions::unsubscribe(const std::string& window_label, std::uint64_t page_load, const std::string& event,
                                     std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto page = pages_.find(window_label);
  if (page == pages_.end() || page->second.load != page_load) return;
  // One page may subscribe to the same event several times, so only the entry with this id goes.
  auto [first, last] = page->second.events.equal_range(event);
  auto it = std::find_if(first, last, [id](const auto& entry) { return entry.second == id; });
  if (it != last) page->second.events.erase(it);
}

bool EventSubscriptions::subscribed(const std::string& window_label, std::uint64_t page_load,
                                    const std::string& event) const {
  std::lock_guard lock(mutex_);
  auto page = pages_.find(window_label);
  return page != pages_.end() && page->second.load == page_load && page->second.events.contains(event);
}

}  // namespace pylo::toolkit
