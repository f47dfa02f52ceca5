/*
 * Builds the program's errors and records the code address they were raised at. The public
 * constructors read their own return address and hand it to the protected Exception constructor,
 * which stores it. Reading it inside that shared constructor would give a place in this code
 * instead of one in the caller's.
 */
#include "core/exceptions.h"

// Each constructor is kept out of line so that its return address lies in
// the code that raised the error.
#define RAISED_AT __builtin_return_address(0)

namespace core {

Exception::Exception(const std::string& message, const void* address) : std::runtime_error(message), m_address(address)
{
}

__attribute__((noinline)) Exception::Exception(const std::string& message) : Exception(message, RAISED_AT) {}

__attribute__((noinline)) EAbort::EAbort(const std::string& message) : Exception(message, RAISED_AT) {}

namespace {

std::string readErrorText(const std::string& component, const std::string& property, int line, const std::string& why)
{
    std::string where = "Error reading " + component + "." + property;
    if (line > 0)
        where += " (line " + std::to_string(line) + ")";
    return where + ": " + why;
}

}  // namespace

__attribute__((noinline))
EReadError::EReadError(const std::string& component, const std::string& property, int line, const std::string& why)
    : Exception(readErrorText(component, property, line, why), RAISED_AT)
{
}

__attribute__((noinline)) EDatabaseError::EDatabaseError(const std::string& message) : Exception(message, RAISED_AT) {}

__attribute__((noinline)) EOleException::EOleException(const std::string& message, std::string code)
    : Exception(message, RAISED_AT), m_code(std::move(code))
{
}

}  // namespace core
