#pragma once
// Guarantees the exactly-once answer on every path: the first answer wins, later ones are
// dropped, and a call whose last owner lets go without answering (a task dropped at shutdown, a
// body that forgot) is rejected rather than left hanging in the page.
#include <atomic>
#include <string>
#include <utility>

#include "ipc.hpp"

namespace pylo::toolkit {

class OnceResponder final : public Responder {
 public:
  OnceResponder(ResponderPtr inner, std::string command) : inner_(std::move(inner)), command_(std::move(command)) {}
  ~OnceResponder() override {
    if (!answered_.exchange(true)) inner_->reject(command_ + " ended without an answer");
  }
  void resolve(Json value) override {
    if (!answered_.exchange(true)) inner_->resolve(std::move(value));
  }
  void reject(std::string message) override {
    if (!answered_.exchange(true)) inner_->reject(std::move(message));
  }

 private:
  ResponderPtr inner_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

}  // namespace pylo::toolkit
