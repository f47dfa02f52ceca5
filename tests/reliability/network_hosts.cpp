/*
 * Builds the hosts by running the ip tool as root and keeps their names and state in m_hosts. The
 * constructor first clears what dead runs left, then picks a free subnet, names all the hosts and
 * only then makes them one by one. Each host records what was really made, so that removal after a
 * failure halfway touches nothing else. Addresses are computed from the subnet and the host's
 * index, not stored.
 */
#include "tests/reliability/network_hosts.h"

#include "tests/support/child_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::CommandResult;
using testing_support::runCommand;

namespace reliability {

namespace {

// Runs one ip command and turns a failure into an exception with the full command and its output.
// Steps that are allowed to fail call runCommand directly instead.
void ip(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult result = runCommand(argv, 20s);
    if (!result.succeeded()) {
        std::string command;
        for (const std::string& a : argv)
            command += (command.empty() ? "" : " ") + a;
        throw std::runtime_error(command + " failed: " + result.output);
    }
}

// Namespaces a run that was killed left behind: their names carry the
// process id of a test that no longer exists.
void removeLeftovers()
{
    CommandResult list = runCommand({"ip", "netns", "list"}, 20s);
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        // "mpr<pid>h<n>", maybe followed by " (id: ...)"
        const std::string name = line.substr(0, line.find(' '));
        const std::size_t host = name.find('h');
        // Accepts "mpr1234h0": the first h is at 7, with only digits before and after it. "mprh0"
        // has no process id and is left alone, so stol below is given digits only.
        const bool ours = name.rfind("mpr", 0) == 0 && host != std::string::npos && host > 3 &&
                          name.find_first_not_of("0123456789", 3) == host && host + 1 < name.size() &&
                          name.find_first_not_of("0123456789", host + 1) == std::string::npos;
        if (!ours)
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(name.substr(3, host - 3)));
        // Signal 0 is not delivered; it only asks whether the process exists, and ESRCH means it
        // does not. If the id has since gone to another process, the leftover stays.
        if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            runCommand({"ip", "netns", "del", name}, 20s);
    }
}

}  // namespace

NetworkHosts::NetworkHosts(int count)
{
    if (::geteuid() != 0)
        throw std::runtime_error("network namespaces need root");
    removeLeftovers();

    // A /24 that no route of this machine knows yet.
    const std::string routes = runCommand({"ip", "-4", "route", "show", "table", "all"}, 20s).output;
    for (int tried = 0; tried < 250 && m_subnet == 0; ++tried) {
        // Starting from the process id makes parallel runs likely to begin at different subnets:
        // id 1234 gives 1 + 1234 % 250 = 235. The 250 tries cover 1 to 250 once each.
        const int candidate = 1 + (static_cast<int>(::getpid()) + tried) % 250;
        // The closing dot keeps 10.254.23 from matching a route to 10.254.235.
        if (routes.find("10.254." + std::to_string(candidate) + ".") == std::string::npos)
            m_subnet = candidate;
    }
    if (m_subnet == 0)
        throw std::runtime_error("no free 10.254.x.0/24 for the test's links");

    // Linux allows 15 characters for an interface name, so the tag has to stay short.
    const std::string tag = "mpr" + std::to_string(::getpid());
    for (int i = 0; i < count; ++i) {
        Host& host = m_hosts.emplace_back();
        host.ns = tag + "h" + std::to_string(i);
        host.outer = tag + "a" + std::to_string(i);
        host.inner = tag + "b" + std::to_string(i);
    }
    try {
        for (int i = 0; i < count; ++i)
            make(m_hosts[static_cast<std::size_t>(i)], i);
    } catch (...) {
        // A constructor that throws gets no destructor call, so what was made so far must be
        // removed here.
        removeAll();
        throw;
    }
}

void NetworkHosts::make(Host& host, int i)
{
    ip({"netns", "add", host.ns});
    host.nsMade = true;
    // The inner end is created directly inside the namespace, which therefore has to exist
    // already.
    ip({"link", "add", host.outer, "type", "veth", "peer", "name", host.inner, "netns", host.ns});
    host.linkMade = true;
    ip({"addr", "add", serverNetwork(i), "dev", host.outer});
    ip({"link", "set", host.outer, "up"});
    ip({"-n", host.ns, "addr", "add", address(i, 2) + "/30", "dev", host.inner});
    ip({"-n", host.ns, "link", "set", host.inner, "up"});
    ip({"-n", host.ns, "link", "set", "lo", "up"});
}

NetworkHosts::~NetworkHosts()
{
    removeAll();
}

void NetworkHosts::removeAll()
{
    // Removing a namespace removes its end of the link, and with it the pair.
    for (Host& host : m_hosts) {
        // A failed removal is ignored, because this also runs in the destructor, where ip()
        // throwing would end the program.
        if (host.linkMade)
            runCommand({"ip", "link", "del", host.outer}, 20s);
        if (host.nsMade)
            runCommand({"ip", "netns", "del", host.ns}, 20s);
        host.linkMade = host.nsMade = false;
    }
}

std::string NetworkHosts::address(int i, int last) const
{
    // Each host takes a block of four addresses. Host 2 has 8 to 11: 9 for this machine, 10 for
    // the host, and 8 and 11 as network and broadcast. Host 63 is the last that fits in the /24.
    return "10.254." + std::to_string(m_subnet) + "." + std::to_string(4 * i + last);
}

std::string NetworkHosts::serverAddress(int i) const
{
    return address(i, 1);
}

std::string NetworkHosts::serverNetwork(int i) const
{
    return address(i, 1) + "/30";
}

std::vector<std::string> NetworkHosts::inside(int i, const std::vector<std::string>& argv) const
{
    std::vector<std::string> command{"ip", "netns", "exec", m_hosts.at(static_cast<std::size_t>(i)).ns};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

void NetworkHosts::cut(int i)
{
    // The interface keeps its IPv4 address while it is down, so restore only has to bring it up.
    // An index out of range throws std::out_of_range.
    ip({"link", "set", m_hosts.at(static_cast<std::size_t>(i)).outer, "down"});
}

void NetworkHosts::restore(int i)
{
    ip({"link", "set", m_hosts.at(static_cast<std::size_t>(i)).outer, "up"});
}

}  // namespace reliability
