// mp_adder <provider> <dataSource> <count> [options]: one copy of the program
// without its window. It opens the message table through the store's own
// components and adds `count` messages exactly as Button1 does (Insert,
// FieldByName, Post), each with the text "<tag>-<n>" so that the tests can
// find every row it wrote. A failed add stays pending and is settled by the
// next add, as in the window; an add that could not even start (settling the
// pending one failed again) is tried again, a bounded number of times.
//
// One line per event on stdout, tab-separated, each written at once:
//   ready                         the table is open
//   open-failed <error>           it is not; exit code 2
//   ok <text> <ms>                the add returned without error
//   failed <text> <ms> <error>    Post raised; the record stays pending
//   settled <text> <ms>           a pending record was written by a later Insert or Refresh
//   not-started <text> <ms> <error>  Insert raised while settling; the add did not start
//   done <adds> <failed> <settled> <pending>
//
// Options: --timeout S (CommandTimeout), --connect-timeout S,
// --wait-start (wait for stdin to end before adding), --pace MS (pause
// between adds), --after-failure MS (the pause after an add that failed
// instead, as a user reads the box before clicking again), --tag T (default: the process id), --tries N (attempts
// per add and to settle at the end), --stop-file PATH (start no more adds
// once that file exists).
#include "core/component.h"
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "tests/support/add_message.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

struct Options {
    std::string provider;
    std::string dataSource;
    int count = 0;
    int timeout = 30;
    int connectTimeout = 5;
    bool waitStart = false;
    int paceMs = 0;
    int afterFailureMs = -1;  // -1: the pace
    std::string tag;
    int tries = 10;
    std::string stopFile;
};

// One line in a single write, so that a kill never leaves half of one
// followed by another.
void say(std::string line)
{
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

class Stopwatch {
public:
    long long ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

std::optional<Options> parse(int argc, char* argv[])
{
    if (argc < 4)
        return std::nullopt;
    Options options;
    options.provider = argv[1];
    options.dataSource = argv[2];
    options.count = std::stoi(argv[3]);
    options.tag = std::to_string(::getpid());
    for (int i = 4; i < argc; ++i) {
        std::string flag = argv[i];
        bool hasValue = i + 1 < argc;
        if (flag == "--wait-start")
            options.waitStart = true;
        else if (flag == "--timeout" && hasValue)
            options.timeout = std::stoi(argv[++i]);
        else if (flag == "--connect-timeout" && hasValue)
            options.connectTimeout = std::stoi(argv[++i]);
        else if (flag == "--pace" && hasValue)
            options.paceMs = std::stoi(argv[++i]);
        else if (flag == "--after-failure" && hasValue)
            options.afterFailureMs = std::stoi(argv[++i]);
        else if (flag == "--tag" && hasValue)
            options.tag = argv[++i];
        else if (flag == "--tries" && hasValue)
            options.tries = std::stoi(argv[++i]);
        else if (flag == "--stop-file" && hasValue)
            options.stopFile = argv[++i];
        else
            return std::nullopt;
    }
    return options;
}

int run(const Options& options)
{
    store::initializeEngines();
    core::TComponent owner(nullptr, "Form1");
    auto* connection = owner.create<store::TADOConnection>("ADOConnection1");
    connection->ConnectionString = store::ConnectionString::write(
        {{"Provider", options.provider}, {"Data Source", options.dataSource}, {"Persist Security Info", "False"}});
    connection->Provider = options.provider;
    connection->ConnectionTimeout = options.connectTimeout;
    connection->CommandTimeout = options.timeout;
    auto* table = owner.create<store::TADOTable>("ADOTable1");
    table->setConnection(connection);
    table->TableName = "Messages";
    try {
        connection->Open();
        table->Open();
    } catch (const core::Exception& error) {
        say(std::string("open-failed\t") + error.what());
        return 2;
    }
    say("ready");
    if (options.waitStart) {
        char buffer[64];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }

    std::optional<std::string> pending;  // the text of the record left pending
    int adds = 0, failed = 0, settled = 0;
    const long long attemptLimit = static_cast<long long>(options.count) * options.tries;
    int n = 0;
    bool lastFailed = false;
    for (long long attempts = 0; n < options.count && attempts < attemptLimit; ++attempts) {
        const int pause = lastFailed && options.afterFailureMs >= 0 ? options.afterFailureMs : options.paceMs;
        if (pause > 0 && attempts > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        lastFailed = true;
        if (!options.stopFile.empty() && ::access(options.stopFile.c_str(), F_OK) == 0)
            break;
        const std::string text = options.tag + "-" + std::to_string(n);
        Stopwatch clock;
        try {
            table->Insert();
        } catch (const core::Exception& error) {
            say("not-started\t" + text + "\t" + std::to_string(clock.ms()) + "\t" + error.what());
            continue;
        }
        if (pending) {
            say("settled\t" + *pending + "\t" + std::to_string(clock.ms()));
            pending.reset();
            ++settled;
        }
        ++n;
        ++adds;
        try {
            testing_support::fillMessage(*table, "Test", text);
        } catch (const core::EDatabaseError& error) {
            // A missing field: the record is incomplete and is not followed.
            say("failed\t" + text + "\t" + std::to_string(clock.ms()) + "\t" + error.what());
            ++failed;
            continue;
        }
        try {
            table->Post();
            say("ok\t" + text + "\t" + std::to_string(clock.ms()));
            lastFailed = false;
        } catch (const core::Exception& error) {
            say("failed\t" + text + "\t" + std::to_string(clock.ms()) + "\t" + error.what());
            pending = text;
            ++failed;
        }
    }
    // The last add's record, if it failed, is written by a re-read.
    for (int attempt = 0; pending && attempt < options.tries; ++attempt) {
        Stopwatch clock;
        try {
            table->Refresh();
            say("settled\t" + *pending + "\t" + std::to_string(clock.ms()));
            pending.reset();
            ++settled;
        } catch (const core::Exception&) {
            if (options.paceMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options.paceMs));
        }
    }
    say("done\t" + std::to_string(adds) + "\t" + std::to_string(failed) + "\t" + std::to_string(settled) + "\t" +
        std::to_string(pending ? 1 : 0));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::optional<Options> options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception&) {
    }
    if (!options) {
        std::fprintf(stderr,
                     "usage: mp_adder <provider> <dataSource> <count> [--timeout S] [--connect-timeout S] "
                     "[--wait-start] [--pace MS] [--tag T] [--tries N] [--stop-file PATH]\n");
        return 64;
    }
    return run(*options);
}
