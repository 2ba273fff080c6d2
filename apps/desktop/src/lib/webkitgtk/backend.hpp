#pragma once
// The WebKitGTK backend, reachable without GTK/WebKit headers.
#include <memory>

#include "../toolkit/backend.hpp"

namespace pylo::webkitgtk {

std::unique_ptr<toolkit::Backend> make_backend();

}  // namespace pylo::webkitgtk
