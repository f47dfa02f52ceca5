#include "app/error_text.h"

#include "core/exceptions.h"

#include <cxxabi.h>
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

QString demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

}  // namespace

QString innermostMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(innermost(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString errorClassName(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::Exception& e) {
        return QString::fromUtf8(e.className());
    } catch (const std::exception& e) {
        return demangled(typeid(e));
    } catch (...) {
        return QStringLiteral("Exception");
    }
}

QString eventLoopText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString startupErrorText(const QString& className, const QString& module, const void* address, const QString& message)
{
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\n")
                       .arg(className, module,
                            QStringLiteral("%1")
                                .arg(reinterpret_cast<quintptr>(address), 2 * sizeof(void*), 16, QChar(u'0'))
                                .toUpper());
    text += message;
    if (!message.isEmpty() && !message.endsWith(u'.'))
        text += u'.';
    text += u'\n';
    return text;
}

}  // namespace app
