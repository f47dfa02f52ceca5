// Whether two names of a file server name the same server, as sites write
// them: in any letter case, by short name or fully qualified name, or by an
// address the other resolves to.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace store::sqlite {

// Finds the addresses a host name stands for.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The host's addresses in their usual text form (192.0.2.7, 2001:db8::7);
    // none when it does not resolve, or not within the resolver's bound.
    virtual std::vector<std::string> addressesOf(const std::string& host) = 0;
};

// The system's resolver (/etc/hosts, DNS, ... as nsswitch.conf says), given at
// most `bound` for one name: a name server that does not answer must not
// hold up the program's start.
class SystemHostResolver final : public HostResolver {
public:
    explicit SystemHostResolver(std::chrono::milliseconds bound) : m_bound(bound) {}
    std::vector<std::string> addressesOf(const std::string& host) override;

private:
    std::chrono::milliseconds m_bound;
};

// An IPv4 or IPv6 address written out (an IPv6 one possibly in brackets),
// in its usual text form; empty when `host` is a name.
std::string addressLiteral(std::string_view host);

// The same name without regard to letter case, or one of them a short name
// and the other's first label the same: fileserver and
// FileServer.example.org. Addresses are compared whole.
bool sameHostName(std::string_view a, std::string_view b);

}  // namespace store::sqlite
