// Kept apart from form1.cpp so that only executables that make the window
// from their built-in design need one linked in.
#include "ui/built_in_design.h"
#include "ui/form1.h"

namespace ui {

TForm1::TForm1(core::ExceptionHandler& errors, core::WaitIndicator* waits) : TForm1(errors, builtInDesign(), waits) {}

}  // namespace ui
