/*
 * A unique_ptr that gives up one reference when destroyed, so it must be handed an owned one.
 */
#pragma once
// Owning pointers to GObjects.
#include <glib-object.h>

#include <memory>

namespace pylo::webkitgtk {

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

}  // namespace pylo::webkitgtk
