// The texts of the two error reports.
#pragma once

#include <QString>
#include <exception>

namespace app {

// The message of the innermost error of a chain of nested errors.
QString innermostMessage(std::exception_ptr error);

// The class name of an error, as the start-up report shows it.
QString errorClassName(std::exception_ptr error);

// A report while running: a full stop is appended when the last character's
// code is above that of the full stop, so ")" or "!" get none.
QString eventLoopText(const QString& message);

// The start-up report: "Exception <class> in module <file> at <address>.",
// a line break, the message with a full stop unless it is empty or already
// ends in one, and a final line break.
QString startupErrorText(const QString& className, const QString& module, const void* address, const QString& message);

}  // namespace app
