// Run by the configure step: prints the connection string the window's
// design gives ADOConnection1, written by the program's own rule
// (store/connection_string.h) from the provider and Data Source in the
// environment (MULTIPLAYER_PROVIDER, MULTIPLAYER_DATA_SOURCE).
#include "store/connection_string.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main()
{
    const char* provider = std::getenv("MULTIPLAYER_PROVIDER");
    const char* source = std::getenv("MULTIPLAYER_DATA_SOURCE");
    if (provider == nullptr || source == nullptr)
        return 2;
    try {
        const std::string text = store::ConnectionString::write(
            {{"Provider", provider}, {"Data Source", source}, {"Persist Security Info", "False"}});
        std::fwrite(text.data(), 1, text.size(), stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
