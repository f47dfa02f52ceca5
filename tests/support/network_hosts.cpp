#include "tests/support/network_hosts.h"

#include "tests/support/child_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::CommandResult;
using testing_support::runCommand;

namespace testing_support {

namespace {

// Throws with the whole command line and its output, so a failed set-up step can be recognised
// from the exception alone.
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

// The process id in a name this class made, "mpr<pid><kind><n>", or 0.
pid_t ownerOf(const std::string& name)
{
    if (name.rfind("mpr", 0) != 0)
        return 0;
    // For "mpr4711h0" this finds the 'h' at index 7, and the four digits from index 3 give 4711.
    // "mprh0" has no digits before its letter (kind is 3) and counts as a foreign name, as does
    // one with anything but digits after the letter.
    const std::size_t kind = name.find_first_not_of("0123456789", 3);
    if (kind == std::string::npos || kind == 3 || std::string("habs").find(name[kind]) == std::string::npos ||
        name.find_first_not_of("0123456789", kind + 1) != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(name.substr(3, kind - 3)));
}

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it is
// gone; a refusal for lack of permission means it lives. An owner of 0 has to be ruled out first,
// because kill(0, ...) addresses the caller's own process group.
bool ownerGone(pid_t owner)
{
    return owner != 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH;
}

void killEverythingIn(const std::string& ns)
{
    std::istringstream pids(runCommand({"ip", "netns", "pids", ns}, 20s).output);
    for (std::string pid; std::getline(pids, pid);) {
        // Only lines made wholly of digits count as process ids, so an error message in the output
        // never reaches stol.
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
            ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    }
}

// Namespaces and switches a run that was killed left behind, and what still
// runs inside them: their names carry the process id of a test that no
// longer exists.
void removeLeftovers()
{
    CommandResult namespaces = runCommand({"ip", "netns", "list"}, 20s);
    std::istringstream lines(namespaces.output);
    for (std::string line; std::getline(lines, line);) {
        // "mpr<pid>h<n>", maybe followed by " (id: ...)"
        const std::string name = line.substr(0, line.find(' '));
        // Passes over foreign names, this process's own hosts and those of tests still running
        // beside this one.
        if (!ownerGone(ownerOf(name)))
            continue;
        // Servers the test started inside would outlive the namespace.
        killEverythingIn(name);
        runCommand({"ip", "netns", "del", name}, 20s);
    }
    CommandResult bridges = runCommand({"ip", "-o", "link", "show", "type", "bridge"}, 20s);
    std::istringstream bridgeLines(bridges.output);
    for (std::string line; std::getline(bridgeLines, line);) {
        // "<index>: <name>: <flags> ..."
        const std::size_t start = line.find(": ");
        // In "7: mpr4711s0: <...>" start is 1 and the search from 3 finds the colon at 12, so the
        // name is the 9 characters from index 3.
        const std::size_t end = start == std::string::npos ? start : line.find(':', start + 2);
        if (end == std::string::npos)
            continue;
        const std::string name = line.substr(start + 2, end - start - 2);
        if (ownerGone(ownerOf(name)))
            runCommand({"ip", "link", "del", name}, 20s);
    }
}

}  // namespace

NetworkHosts::NetworkHosts(int count, Wiring wiring, int subnet) : m_wiring(wiring)
{
    if (::geteuid() != 0)
        throw std::runtime_error("network namespaces need root");
    removeLeftovers();

    // A /24 that no route of this machine knows yet.
    const std::string routes = runCommand({"ip", "-4", "route", "show", "table", "all"}, 20s).output;
    auto unused = [&](int candidate) {
        return routes.find("10.254." + std::to_string(candidate) + ".") == std::string::npos;
    };
    // A subnet asked for by number is never replaced by another: the caller's addresses are fixed,
    // so a clash is an error.
    if (subnet != 0) {
        if (!unused(subnet))
            throw std::runtime_error("10.254." + std::to_string(subnet) + ".0/24 is already in use here");
        m_subnet = subnet;
    }
    // Starting from the process id makes tests that run side by side tend to begin at different
    // subnets. Process 4711 tries 212 first (4711 % 250 is 211), and 250 steps visit each of 1 to
    // 250 once. The loop does nothing when the caller chose the subnet.
    for (int tried = 0; tried < 250 && m_subnet == 0; ++tried) {
        const int candidate = 1 + (static_cast<int>(::getpid()) + tried) % 250;
        if (unused(candidate))
            m_subnet = candidate;
    }
    if (m_subnet == 0)
        throw std::runtime_error("no free 10.254.x.0/24 for the test's links");

    const std::string tag = "mpr" + std::to_string(::getpid());
    m_switch = tag + "s0";
    // Every host gets its names before anything is created, with its made flags still false, so
    // removeAll() can walk the whole list after a failure at any point.
    for (int i = 0; i < count; ++i) {
        Host& host = m_hosts.emplace_back();
        host.ns = tag + "h" + std::to_string(i);
        host.outer = tag + "a" + std::to_string(i);
        host.inner = tag + "b" + std::to_string(i);
    }
    // A constructor that throws gets no destructor call, so what was already made must be removed
    // here.
    try {
        if (m_wiring == Wiring::OneSwitch) {
            ip({"link", "add", m_switch, "type", "bridge"});
            // Set as soon as the bridge exists, so that a failure in the next two commands still
            // removes it. The bridge comes before the hosts because make() attaches their links to
            // it.
            m_switchMade = true;
            ip({"addr", "add", serverNetwork(0), "dev", m_switch});
            ip({"link", "set", m_switch, "up"});
        }
        for (int i = 0; i < count; ++i)
            make(m_hosts[static_cast<std::size_t>(i)], i);
    } catch (...) {
        removeAll();
        throw;
    }
}

void NetworkHosts::make(Host& host, int i)
{
    ip({"netns", "add", host.ns});
    host.nsMade = true;
    // Creates the inner end directly inside the namespace, which therefore has to exist already.
    ip({"link", "add", host.outer, "type", "veth", "peer", "name", host.inner, "netns", host.ns});
    host.linkMade = true;
    // On a switch the outer end is a mere port of the bridge and has no address; the bridge holds
    // this machine's. Otherwise the outer end carries it.
    if (m_wiring == Wiring::OneSwitch)
        ip({"link", "set", host.outer, "master", m_switch});
    else
        ip({"addr", "add", serverNetwork(i), "dev", host.outer});
    ip({"link", "set", host.outer, "up"});
    ip({"-n", host.ns, "addr", "add", hostNetwork(i), "dev", host.inner});
    ip({"-n", host.ns, "link", "set", host.inner, "up"});
    ip({"-n", host.ns, "link", "set", "lo", "up"});
}

NetworkHosts::~NetworkHosts()
{
    removeAll();
}

// Removes only what the flags say was made and then clears them, so it fits a half-built object
// and a repeated call does nothing.
void NetworkHosts::removeAll()
{
    // Removing a namespace removes its end of the link, and with it the pair.
    for (Host& host : m_hosts) {
        if (host.linkMade)
            runCommand({"ip", "link", "del", host.outer}, 20s);
        if (host.nsMade)
            runCommand({"ip", "netns", "del", host.ns}, 20s);
        host.linkMade = host.nsMade = false;
    }
    if (m_switchMade)
        runCommand({"ip", "link", "del", m_switch}, 20s);
    m_switchMade = false;
}

// Each /30 spans four addresses: host 3 with last 2 gives 4 * 3 + 2, so .14. With links of their
// own, host 63 is the last whose addresses fit in the byte.
std::string NetworkHosts::address(int i, int last) const
{
    return "10.254." + std::to_string(m_subnet) + "." + std::to_string(4 * i + last);
}

// Links of their own: host i has .4i+1 (this machine's end) and .4i+2.
// One switch: this machine has .1, host i .i+2.
std::string NetworkHosts::prefix() const
{
    return m_wiring == Wiring::OneSwitch ? "/24" : "/30";
}

std::string NetworkHosts::serverAddress(int i) const
{
    return m_wiring == Wiring::OneSwitch ? address(0, 1) : address(i, 1);
}

std::string NetworkHosts::serverNetwork(int i) const
{
    return serverAddress(i) + prefix();
}

// Host 2 is .4 on the switch (2 + 2, as .1 is this machine) and .10 on a link of its own (4 * 2 +
// 2).
std::string NetworkHosts::hostAddress(int i) const
{
    return m_wiring == Wiring::OneSwitch ? address(0, i + 2) : address(i, 2);
}

std::string NetworkHosts::hostNetwork(int i) const
{
    return hostAddress(i) + prefix();
}

// An index outside the hosts raises std::out_of_range, here and in the methods below.
std::vector<std::string> NetworkHosts::inside(int i, const std::vector<std::string>& argv) const
{
    std::vector<std::string> command{"ip", "netns", "exec", m_hosts.at(static_cast<std::size_t>(i)).ns};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

void NetworkHosts::cut(int i)
{
    ip({"link", "set", m_hosts.at(static_cast<std::size_t>(i)).outer, "down"});
}

void NetworkHosts::killEverythingInside(int i)
{
    killEverythingIn(m_hosts.at(static_cast<std::size_t>(i)).ns);
}

// The outer end keeps its IPv4 address while it is down, so bringing it up is enough.
void NetworkHosts::restore(int i)
{
    ip({"link", "set", m_hosts.at(static_cast<std::size_t>(i)).outer, "up"});
}

namespace {

// The rules that drop whatever crosses a host's end of its link, both ways.
void dropRules(const std::string& ns, const std::string& inner, const char* action)
{
    // Matching on the inner interface leaves the host's own loopback traffic alone. "-I" puts the
    // rule ahead of existing ones; "-D" deletes one matching rule.
    ip({"netns", "exec", ns, "iptables", action, "INPUT", "-i", inner, "-j", "DROP"});
    ip({"netns", "exec", ns, "iptables", action, "OUTPUT", "-o", inner, "-j", "DROP"});
}

}  // namespace

void NetworkHosts::silence(int i)
{
    const Host& host = m_hosts.at(static_cast<std::size_t>(i));
    dropRules(host.ns, host.inner, "-I");
}

// Needs an earlier silence(i): iptables fails when there is no such rule to delete, and ip() turns
// that into an exception. Two calls of silence() need two of this.
void NetworkHosts::unsilence(int i)
{
    const Host& host = m_hosts.at(static_cast<std::size_t>(i));
    dropRules(host.ns, host.inner, "-D");
}

}  // namespace testing_support
