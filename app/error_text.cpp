#include "app/error_text.h"

#include "core/exceptions.h"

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
