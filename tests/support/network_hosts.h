// Other machines on this one: network namespaces, each joined to this
// machine's namespace by a virtual link (a veth pair). Either each link has a
// /30 of private addresses of its own, or all links meet on one switch (a
// bridge in this machine's namespace) with one /24, so that the hosts reach
// each other too, as the servers of a cluster do. The addresses exist only on
// those links, so traffic to them never leaves this machine. Everything made
// is removed when the object goes, whatever happened.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class NetworkHosts {
public:
    enum class Wiring {
        LinkEach,   // host i reaches only this machine, on a /30 of its own
        OneSwitch,  // every host and this machine on one /24
    };

    // Raises std::runtime_error, with the reason, when network namespaces
    // cannot be made here (not root, or not permitted). `subnet` picks the
    // third byte of 10.254.x.0/24 (for addresses fixed ahead, in a program's
    // design); 0 takes one no route knows.
    explicit NetworkHosts(int count, Wiring wiring = Wiring::LinkEach, int subnet = 0);
    ~NetworkHosts();
    NetworkHosts(const NetworkHosts&) = delete;
    NetworkHosts& operator=(const NetworkHosts&) = delete;

    int size() const { return static_cast<int>(m_hosts.size()); }

    // This machine's end of host i's link, where a server here is reached.
    std::string serverAddress(int i) const;
    // The same with its prefix, "a.b.c.d/30" (or /24 on one switch).
    std::string serverNetwork(int i) const;
    // Host i's own address, where a server inside it is reached.
    std::string hostAddress(int i) const;
    // The same with its prefix.
    std::string hostNetwork(int i) const;

    // A command to run inside host i.
    std::vector<std::string> inside(int i, const std::vector<std::string>& argv) const;

    // Takes host i's link down at this machine's end, or up again: on one
    // switch that cuts it off from the other hosts too.
    void cut(int i);
    void restore(int i);

    // Kills (SIGKILL) every process that runs inside host i.
    void killEverythingInside(int i);

    // Has host i drop every packet it gets or sends, without a word (no
    // refusal, no unreachable), as a link that silently loses everything
    // does; or pass them again. The link itself stays up. The rules live in
    // the host's own namespace and go with it.
    void silence(int i);
    void unsilence(int i);

private:
    struct Host {
        std::string ns;
        std::string outer;  // the link's end in this machine's namespace
        std::string inner;  // its end inside the host
        bool nsMade = false;
        bool linkMade = false;
    };
    std::string address(int i, int last) const;
    std::string prefix() const;
    void make(Host& host, int i);
    void removeAll();

    Wiring m_wiring;
    int m_subnet = 0;      // the third byte of 10.254.x.0/24
    std::string m_switch;  // the bridge's name, on one switch
    bool m_switchMade = false;
    std::vector<Host> m_hosts;
};

}  // namespace testing_support
