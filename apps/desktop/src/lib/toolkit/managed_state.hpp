#pragma once
// Application-wide state registered once by type before the application is built, and fetched
// by type afterwards from any thread. Registration is not thread-safe; fetching is (read-only map).
#include <any>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace pylo::toolkit {

class ManagedStates {
 public:
  template <class T>
  void manage(std::shared_ptr<T> state) {
    states_.insert_or_assign(std::type_index(typeid(T)), std::move(state));
  }

  template <class T>
  T& get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) throw std::logic_error("state not managed");
    return *std::any_cast<const std::shared_ptr<T>&>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::any> states_;
};

}  // namespace pylo::toolkit
