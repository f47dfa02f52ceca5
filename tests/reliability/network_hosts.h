// Other machines on this one: network namespaces, each joined to this
// machine's namespace by a virtual link (a veth pair) with a /30 of private
// addresses of its own. The addresses exist only on those links, so traffic
// to them never leaves this machine. Everything made is removed when the
// object goes, whatever happened.
#pragma once

#include <string>
#include <vector>

namespace reliability {

class NetworkHosts {
public:
    // Raises std::runtime_error, with the reason, when network namespaces
    // cannot be made here (not root, or not permitted).
    explicit NetworkHosts(int count);
    ~NetworkHosts();
    NetworkHosts(const NetworkHosts&) = delete;
    NetworkHosts& operator=(const NetworkHosts&) = delete;

    int size() const { return static_cast<int>(m_hosts.size()); }

    // This machine's end of host i's link, where a server here is reached.
    std::string serverAddress(int i) const;
    // The same with its prefix, "a.b.c.d/30".
    std::string serverNetwork(int i) const;

    // A command to run inside host i.
    std::vector<std::string> inside(int i, const std::vector<std::string>& argv) const;

    // Takes host i's link down at this machine's end, or up again.
    void cut(int i);
    void restore(int i);

private:
    struct Host {
        std::string ns;
        std::string outer;  // the link's end in this machine's namespace
        std::string inner;  // its end inside the host
        bool nsMade = false;
        bool linkMade = false;
    };
    std::string address(int i, int last) const;
    void make(Host& host, int i);
    void removeAll();

    int m_subnet = 0;  // the third byte of 10.254.x.0/24
    std::vector<Host> m_hosts;
};

}  // namespace reliability
