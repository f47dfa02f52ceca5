#include "store/module_library.h"

#include "core/utf8.h"

#include <windows.h>

#include <memory>

namespace store {

namespace {

// The system's text for the last error, which names what is missing.
std::string lastError(const std::filesystem::path& path)
{
    const DWORD code = GetLastError();
    wchar_t* raw = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    std::unique_ptr<wchar_t, decltype(&LocalFree)> text(raw, &LocalFree);
    std::wstring message = length > 0 ? std::wstring(raw, length) : L"error " + std::to_wstring(code);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return core::utf8FromUtf16(std::wstring_view(path.native())) + ": " +
           core::utf8FromUtf16(std::wstring_view(message));
}

}  // namespace

std::vector<std::filesystem::path> moduleCandidates(const std::string& module)
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    // An installed program keeps its modules beside it.
    return {std::filesystem::path(program).parent_path() / (module + ".dll")};
}

ModuleLibrary::ModuleLibrary(const std::filesystem::path& path)
    : m_handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
{
    if (m_handle == nullptr)
        throw LoaderError(lastError(path));
}

// The library stays loaded: see module_library.h.
ModuleLibrary::~ModuleLibrary() = default;

void* ModuleLibrary::symbol(const char* name) const
{
    FARPROC found = GetProcAddress(static_cast<HMODULE>(m_handle), name);
    if (found == nullptr)
        throw LoaderError(std::string("no function ") + name + " in the module");
    return reinterpret_cast<void*>(found);
}

}  // namespace store
