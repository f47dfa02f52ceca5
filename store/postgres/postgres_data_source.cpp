#include "store/postgres/postgres_data_source.h"

#include "core/exceptions.h"
#include "store/postgres/postgres_handle.h"
#include "store/postgres/secret_options.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace store::postgres {

namespace {

// libpq's message about a Data Source it cannot read quotes pieces of it,
// which may be a password. Only the pieces that are option names or plain
// punctuation are kept.
std::string withoutQuotedText(const std::string& message)
{
    std::set<std::string> keywords;
    char* error = nullptr;
    OptionsHandle all(PQconninfoParse("", &error));
    PQfreemem(error);
    for (const PQconninfoOption* option = all.get(); option != nullptr && option->keyword != nullptr; ++option)
        keywords.insert(option->keyword);

    std::string result;
    std::size_t at = 0;
    while (true) {
        std::size_t open = message.find('"', at);
        std::size_t close = open == std::string::npos ? std::string::npos : message.find('"', open + 1);
        if (close == std::string::npos) {
            result += message.substr(at);
            break;
        }
        std::string piece = message.substr(open + 1, close - open - 1);
        bool harmless = keywords.count(piece) != 0 ||
                        std::none_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isalnum(c); });
        result += message.substr(at, open + 1 - at) + (harmless ? piece : "...") + '"';
        at = close + 1;
    }
    while (!result.empty() && std::isspace(static_cast<unsigned char>(result.back())))
        result.pop_back();
    return result;
}

}  // namespace

ConnectParameters connectParameters(const ConnectionSettings& settings)
{
    if (settings.dataSource.empty())
        throw core::EOleException("No database server is named: the connection string has no Data Source");

    char* error = nullptr;
    OptionsHandle options(PQconninfoParse(settings.dataSource.c_str(), &error));
    if (!options) {
        std::string message = error != nullptr ? withoutQuotedText(error) : std::string("out of memory");
        PQfreemem(error);
        throw core::EOleException("The Data Source is not a valid PostgreSQL connection string: " + message);
    }
    for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
        if (isSecretOption(option->keyword) && option->val != nullptr && *option->val != '\0') {
            throw core::EOleException(
                "The Data Source carries a password (" + std::string(option->keyword) +
                "), and the program keeps no passwords. Remove it, and give it to the database client in a "
                "password file (~/.pgpass) or a service file instead.");
        }
    }

    ConnectParameters parameters;
    auto add = [&](const char* keyword, std::string value) {
        parameters.keywords.emplace_back(keyword);
        parameters.values.push_back(std::move(value));
    };
    // Bounds first, so that the Data Source can set its own: libpq lets later
    // entries win. A silent network then fails an operation within the
    // connection timeout instead of after the system's TCP give-up time.
    if (settings.connectionTimeoutSeconds > 0) {
        const int seconds = settings.connectionTimeoutSeconds;
        add("connect_timeout", std::to_string(seconds));
        add("keepalives", "1");
        add("keepalives_idle", std::to_string(seconds));
        add("keepalives_interval", std::to_string(std::max(1, seconds / 3)));
        add("keepalives_count", "3");
        add("tcp_user_timeout", std::to_string(seconds * 1000));
    }
    add("dbname", settings.dataSource);  // read as a connection string (expand_dbname)
    // After it, so that they hold whatever it says: the program's text is
    // UTF-8, whatever the database's encoding.
    add("application_name", "multiplayer");
    add("client_encoding", "UTF8");
    return parameters;
}

}  // namespace store::postgres
