// The errors the program raises. Each carries the message a user will see
// and the code address it was raised at, for the start-up error report.
#pragma once

#include <stdexcept>
#include <string>

namespace core {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);

    // The class name shown in the start-up error report.
    virtual const char* className() const noexcept { return "Exception"; }

    // Where in the code the error was raised.
    const void* address() const noexcept { return m_address; }

protected:
    Exception(const std::string& message, const void* address);

private:
    const void* m_address;
};

// Raised to stop an operation without any report.
class EAbort : public Exception {
public:
    explicit EAbort(const std::string& message = "Operation aborted");
    const char* className() const noexcept override { return "EAbort"; }
};

// A design value a component cannot take, told the one way every such
// error is: "Error reading Component.Property (line N): why". The line is left
// out where the value is checked only after the whole design was read.
class EReadError : public Exception {
public:
    EReadError(const std::string& component, const std::string& property, int line, const std::string& why);
    const char* className() const noexcept override { return "EReadError"; }
};

// An error of the data-access components themselves ("Field 'X' not found").
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message);
    const char* className() const noexcept override { return "EDatabaseError"; }
};

// An error reported by the database engine, with the engine's own text.
class EOleException : public Exception {
public:
    explicit EOleException(const std::string& message, std::string code = {});
    const char* className() const noexcept override { return "EOleException"; }

    // The engine's own error code (SQLite's extended result code, or
    // PostgreSQL's SQLSTATE), for tests and diagnostics.
    const std::string& code() const noexcept { return m_code; }

private:
    std::string m_code;
};

}  // namespace core
