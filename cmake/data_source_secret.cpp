// Run by the configure step: tells whether the Data Source in the
// environment (MULTIPLAYER_DATA_SOURCE, kept off the command line where
// every user could read it) carries a password, as libpq reads it and the
// program would refuse it. Prints the option's name, "unreadable" when libpq
// cannot read the Data Source, or nothing; never the Data Source itself.
#include "store/postgres/secret_options.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    const char* source = std::getenv("MULTIPLAYER_DATA_SOURCE");
    if (source == nullptr)
        return 2;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(source, &error);
    if (options == nullptr) {
        PQfreemem(error);
        std::puts("unreadable");
        return 0;
    }
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (store::postgres::isSecretOption(option->keyword) && option->val != nullptr && *option->val != '\0') {
            std::puts(option->keyword);
            break;
        }
    }
    PQconninfoFree(options);
    return 0;
}
