// The program's start-up sequence, in order, on an application object made
// before it: what main() runs, and what the start-up benchmark times.
#pragma once

#include "app/application.h"

namespace app {

// Readies the engines, creates the main window (which opens the store),
// shows it and runs the event loop until it is closed. Returns the process's
// exit code: 0 after the main window is closed, 1 when start-up fails.
int runProgram(TApplication& Application);

}  // namespace app
