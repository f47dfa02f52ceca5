#include "app/application.h"

#include "app/error_text.h"
#include "core/exceptions.h"
#include "core/utf8.h"
#include "store/engines.h"

#include <filesystem>

namespace app {

namespace {

std::filesystem::path pathOf(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string titleFromExecutable(std::string_view path)
{
    // A dot that starts the name or one in a folder's name is no extension.
    const std::string name = utf8Of(pathOf(path).stem());
    const std::size_t first = name.empty() ? 0 : core::utf8Step(name, 0).size;
    return name.substr(0, first) + lowerCase(std::string_view(name).substr(first));
}

TApplication::TApplication(int& argc, char** argv) : m_native(makeNativeApplication(argc, argv, *this))
{
    const std::string executable = m_native->executablePath();
    m_module = utf8Of(pathOf(executable).filename());
    m_title = titleFromExecutable(executable);
}

TApplication::~TApplication()
{
    // The windows go first, each closing its table and then its connection.
    m_mainForm = nullptr;
    while (!m_forms.empty())
        m_forms.pop_back();
}

void TApplication::Initialize()
{
    m_native->initialize();
    store::initializeEngines();
}

void TApplication::Run()
{
    // A wait while the store opened is over before the window shows.
    m_native->busyCursor().waitOver();
    if (m_mainForm != nullptr)
        m_native->run(*m_mainForm, m_native->showRequest(), MainFormOnTaskBar);
}

void TApplication::HandleException(std::exception_ptr error)
{
    m_native->busyCursor().waitOver();
    try {
        std::rethrow_exception(error);
    } catch (const core::EAbort&) {
        return;
    } catch (...) {
    }
    m_native->showErrorBox(m_title, eventLoopText(innermostMessage(error)), m_mainForm);
}

int TApplication::ShowStartupError(std::exception_ptr error)
{
    m_native->busyCursor().waitOver();
    const void* address = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const core::Exception& e) {
        address = e.address();
    } catch (...) {
    }
    m_native->showStartupErrorBox("Application Error",
                                  startupErrorText(errorClassName(error), m_module, address, innermostMessage(error)));
    return 1;
}

}  // namespace app
