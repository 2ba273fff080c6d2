#pragma once
// Deep links: the links of the program's schemes it was started with, and the links that later
// starts hand over to the running program. The first program to start with the facility listens
// on a unix socket in a private directory; a later start that carries links passes them there
// and ends instead of opening a second window.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pylo::toolkit {

class DeepLinks {
 public:
  using Receiver = std::function<void(std::vector<std::string> links)>;

  // Refused: another program runs and did not take the links whole; nothing was handed over.
  enum class Outcome { Primary, HandedOver, Refused };
  struct Start {
    Outcome outcome = Outcome::Primary;
    std::shared_ptr<DeepLinks> links;  // set when Primary
    std::string refusal;               // why, when Refused
  };

  // All the links handed over by one start, each followed by a newline, fit in this many bytes.
  static constexpr std::size_t kMaxHandOver = 64 * 1024;

  // `arguments`: the process's command-line arguments (without the program name); those that
  // start with one of `schemes` and a colon are its links. `socket_dir` is created private (0700)
  // if missing.
  static Start start(const std::vector<std::string>& schemes, const std::vector<std::string>& arguments,
                     const std::filesystem::path& socket_dir);

  ~DeepLinks();
  // Stops taking links: a later start finds no program to hand its links to. Also on destruction.
  void close();
  DeepLinks(const DeepLinks&) = delete;
  DeepLinks& operator=(const DeepLinks&) = delete;

  // The links the program was started with; none when it was started without.
  std::optional<std::vector<std::string>> current() const;

  // Where handed-over links go (called on the listener's thread). Links that arrived before a
  // receiver was set are passed to it at once.
  void set_receiver(Receiver receiver);

  // The links among `arguments`, well-formed or not: the page that receives them decides.
  static std::vector<std::string> links_in(const std::vector<std::string>& schemes,
                                           const std::vector<std::string>& arguments);

 private:
  DeepLinks(std::vector<std::string> schemes, std::vector<std::string> current);
  void listen_on(int fd);
  void serve();
  void deliver(std::vector<std::string> links);

  std::vector<std::string> schemes_;
  std::vector<std::string> current_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread listener_;
  std::mutex mutex_;
  Receiver receiver_;
  std::vector<std::vector<std::string>> early_;
};

// This process's command-line arguments, without the program name.
std::vector<std::string> process_arguments();

}  // namespace pylo::toolkit
