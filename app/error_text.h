// The texts of the two error reports, UTF-8.
#pragma once

#include <exception>
#include <string>

namespace app {

// The message of the innermost error of a chain of nested errors.
std::string innermostMessage(std::exception_ptr error);

// The class name of an error, as the start-up report shows it.
std::string errorClassName(std::exception_ptr error);

// A report while running: a full stop is appended when the last character's
// code is above that of the full stop, so ")" or "!" get none.
std::string eventLoopText(const std::string& message);

// The start-up report: "Exception <class> in module <file> at <address>.",
// a line break, the message with a full stop unless it is empty or already
// ends in one, and a final line break. The address has as many hex digits
// as a pointer of this build holds.
std::string startupErrorText(const std::string& className, const std::string& module, const void* address,
                             const std::string& message);

// A message as a box shows it: whole when it fits a screen, else its first
// part and how many characters are left out. An engine's message may repeat
// a value from the shared table (a trigger's RAISE, say), of any length; a
// message box grows as tall as its text, its OK button off the screen, and
// lays the text out in time that grows faster than its length. Characters
// are counted as the boxes count them, in UTF-16 code units.
std::string boundedMessage(const std::string& message);

}  // namespace app
