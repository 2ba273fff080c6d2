#pragma once
// What the application reports to the program's run-event callback.
namespace pylo::toolkit {

enum class RunEvent {
  Ready,          // the event loop runs; configured windows exist and the setup step has run
  ExitRequested,  // the last window closed or the process was asked to terminate
  Exit,           // the application is about to end; the toolkit cleans up after this
};

}  // namespace pylo::toolkit
