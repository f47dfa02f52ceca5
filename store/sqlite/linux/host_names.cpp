#include "store/sqlite/linux/host_names.h"

#include "core/names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

namespace store::sqlite {

namespace {

std::string addressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

// One lookup of getaddrinfo_a. While the lookup runs, glibc's helper thread
// writes into it, so a lookup that could not be cancelled is left to finish
// on its own, and kept: only the lookup's own small block is given up.
struct Lookup {
    std::string host;
    addrinfo hints{};
    gaicb request{};

    ~Lookup()
    {
        if (request.ar_result != nullptr)
            freeaddrinfo(request.ar_result);
    }
};

}  // namespace

std::vector<std::string> SystemHostResolver::addressesOf(const std::string& host)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return {};

    // gai_suspend returns early on a signal; the deadline stays.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(m_bound.count() / 1000);
    deadline.tv_nsec += static_cast<long>(m_bound.count() % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    const gaicb* waiting[] = {&lookup->request};
    while (gai_error(&lookup->request) == EAI_INPROGRESS) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec -= 1;
            left.tv_nsec += 1000000000L;
        }
        if (left.tv_sec < 0)
            break;
        gai_suspend(waiting, 1, &left);
    }
    if (gai_error(&lookup->request) == EAI_INPROGRESS) {
        const int cancelled = gai_cancel(&lookup->request);
        if (cancelled == EAI_NOTCANCELED)
            (void)lookup.release();  // still being written to: see Lookup
        if (cancelled != EAI_ALLDONE)
            return {};
    }
    std::vector<std::string> addresses;
    if (gai_error(&lookup->request) == 0) {
        for (const addrinfo* at = lookup->request.ar_result; at != nullptr; at = at->ai_next) {
            std::string text = addressText(at->ai_addr);
            if (!text.empty() && std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                addresses.push_back(std::move(text));
        }
    }
    return addresses;
}

std::string addressLiteral(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string text(host);
    in6_addr address{};
    char normal[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1)
        return inet_ntop(AF_INET, &address, normal, sizeof normal) != nullptr ? normal : "";
    if (inet_pton(AF_INET6, text.c_str(), &address) == 1)
        return inet_ntop(AF_INET6, &address, normal, sizeof normal) != nullptr ? normal : "";
    return {};
}

bool sameHostName(std::string_view a, std::string_view b)
{
    const std::string addressA = addressLiteral(a);
    const std::string addressB = addressLiteral(b);
    if (!addressA.empty() || !addressB.empty())
        return addressA == addressB;
    if (core::sameName(a, b))
        return true;
    // A short name stands for the name in the machine's own domain, whatever
    // that is; two fully qualified names must agree whole.
    const bool aShort = a.find('.') == std::string_view::npos;
    const bool bShort = b.find('.') == std::string_view::npos;
    if (aShort == bShort)
        return false;
    return core::sameName(a.substr(0, a.find('.')), b.substr(0, b.find('.')));
}

}  // namespace store::sqlite
