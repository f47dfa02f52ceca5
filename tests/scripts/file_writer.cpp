// A Windows program for the wine harness's test: writes TEXT to PATH, a
// Windows path as a user would type it (\\server\share\..., S:\...).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: file_writer PATH TEXT\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fwprintf(stderr, L"cannot create %ls: error %lu\n", argv[1], GetLastError());
        return 3;
    }
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::wcslen(argv[2]) * sizeof(wchar_t));
    const bool ok = WriteFile(file, argv[2], size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok ? 0 : 4;
}
