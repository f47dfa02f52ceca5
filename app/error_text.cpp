#include "app/error_text.h"

#include "core/exceptions.h"
#include "core/utf8.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace app {

namespace {

// The innermost error of a chain made with std::throw_with_nested.
std::exception_ptr innermost(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::nested_exception& nested) {
        if (nested.nested_ptr())
            return innermost(nested.nested_ptr());
    } catch (...) {
    }
    return error;
}

std::string demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

}  // namespace

std::string innermostMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(innermost(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string errorClassName(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::Exception& e) {
        return e.className();
    } catch (const std::exception& e) {
        return demangled(typeid(e));
    } catch (...) {
        return "Exception";
    }
}

std::string eventLoopText(const std::string& message)
{
    // Every byte of a character beyond ASCII is above the full stop, as the
    // character's own code is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

namespace {

// A box this long fits a screen: a message box wraps a line at about 130
// characters and grows as tall as its text, its OK button below.
constexpr std::size_t kLongestMessage = 1000;
constexpr int kMostLines = 20;

}  // namespace

std::string boundedMessage(const std::string& message)
{
    std::size_t end = 0;
    std::size_t units = 0;
    int lines = 1;
    while (end < message.size()) {
        const core::Utf8Step step = core::utf8Step(message, end);
        if (units + step.utf16Units() > kLongestMessage || (message[end] == '\n' && ++lines > kMostLines))
            break;
        units += step.utf16Units();
        end += step.size;
    }
    if (end == message.size())
        return message;
    std::size_t left = 0;
    for (std::size_t i = end; i < message.size();) {
        const core::Utf8Step step = core::utf8Step(message, i);
        left += step.utf16Units();
        i += step.size;
    }
    return message.substr(0, end) + "\u2026 (" + std::to_string(left) + " more characters not shown)";
}

std::string startupErrorText(const std::string& className, const std::string& module, const void* address,
                             const std::string& message)
{
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    std::string where(2 * sizeof(void*), '0');
    for (auto digit = where.rbegin(); digit != where.rend(); ++digit, value >>= 4)
        *digit = "0123456789ABCDEF"[value & 0xF];
    std::string text = "Exception " + className + " in module " + module + " at " + where + ".\n";
    text += message;
    if (!message.empty() && message.back() != '.')
        text += '.';
    text += '\n';
    return text;
}

}  // namespace app
