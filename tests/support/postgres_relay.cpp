/*
 * Relays connections between clients and a server on one background thread, and breaks a
 * connection at a COMMIT when a fault is armed. run() polls the wake pipe, the listener and both
 * sockets of each link; fromClient() cuts the client's bytes into whole messages to spot the
 * COMMIT, while fromServer() passes bytes on unparsed unless it is losing an answer. Other threads
 * only set flags under the mutex and, where the thread must react at once, write to the pipe.
 * Sockets are closed by the relay's thread, or by the destructor once that thread has ended.
 */
#include "tests/support/postgres_relay.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

// Needs four bytes from `at` on. 00 00 01 02 gives 258; the cast to unsigned char keeps bytes
// above 127 from turning negative.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The -1 makes a second close harmless and marks that side as gone for run().
void closeSocket(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer into
// an error instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a message from the client (type byte first) runs COMMIT, as a
// simple query or as a statement being parsed.
bool isCommit(const std::string& message)
{
    std::string text;
    if (message[0] == 'Q') {
        // The text follows the type byte and four length bytes and ends at a zero byte: in 'Q',
        // length 11, "COMMIT\0" that byte is at 11, which leaves 6 characters.
        text = message.substr(5, message.find('\0', 5) - 5);
    } else if (message[0] == 'P') {
        // A parse message has the statement's name before the query, each ended by a zero byte;
        // with an empty name the query starts at 6.
        std::size_t query = message.find('\0', 5) + 1;
        text = message.substr(query, message.find('\0', query) - query);
    } else {
        return false;
    }
    // Case, spaces, semicolons and newlines are ignored, so "commit;" matches. "COMMIT WORK"
    // becomes COMMITWORK and does not.
    std::string word;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (c != ' ' && c != ';' && c != '\n')
            return false;
    }
    return word == "COMMIT";
}

int connectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // A failed connect resets fd to -1, which sends the loop on to the next address the name
    // resolved to.
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0)
            closeSocket(fd);
    }
    freeaddrinfo(found);
    return fd;
}

}  // namespace

// One client's connection and its partner to the server. A closed client beside an open server is
// a link held by HoldCommit; with both closed, run() erases it.
struct PostgresRelay::Link {
    int client = -1;
    int server = -1;
    std::string fromClient;     // bytes of a message not yet whole
    std::string fromServer;     // kept only while an answer is being lost
    bool started = false;       // past the untyped start-up messages
    bool losingAnswer = false;  // COMMIT passed on; its answer must not be
};

PostgresRelay::PostgresRelay(std::string serverHost, int serverPort, int port)
    : m_serverHost(std::move(serverHost)), m_serverPort(serverPort), m_listener(port)
{
    if (::pipe(m_wake) != 0)
        throw std::runtime_error("cannot set up the relay");
    // The thread starts last, since run() uses the pipe and the listener at once.
    m_thread = std::thread([this] { run(); });
}

PostgresRelay::~PostgresRelay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    wake();
    // m_links belongs to the thread until it has ended, so the sockets are closed only after the
    // join.
    m_thread.join();
    for (Link& link : m_links) {
        closeSocket(link.client);
        closeSocket(link.server);
    }
    closeSocket(m_wake[0]);
    closeSocket(m_wake[1]);
}

// Applies to the next COMMIT on whichever connection sends it. A second call before then replaces
// the fault, and Fault::None disarms it.
void PostgresRelay::arm(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
}

// Only asks for the closing: the relay's thread does it, possibly after this has returned.
void PostgresRelay::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release = true;
    }
    wake();
}

// poll() in run() waits without a time limit, so a flag alone would go unnoticed until some socket
// had traffic.
void PostgresRelay::wake()
{
    char byte = 0;
    [[maybe_unused]] ssize_t written = ::write(m_wake[1], &byte, 1);
}

void PostgresRelay::run()
{
    while (true) {
        // Entries 0 and 1 are the pipe and the listener; link i has its client at 2 + 2 * i and
        // its server at 3 + 2 * i, so link 1 uses 4 and 5.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener.fd(), POLLIN, 0}};
        for (const Link& link : m_links) {
            fds.push_back({link.client, POLLIN, 0});  // a negative descriptor is skipped
            fds.push_back({link.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents != 0) {
            char bytes[64];
            // Several wake-ups may be drained in one read; nothing is lost, because the flags
            // carry the request.
            [[maybe_unused]] ssize_t drained = ::read(m_wake[0], bytes, sizeof bytes);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (m_release) {
                for (Link& link : m_links) {
                    if (link.client < 0)
                        closeSocket(link.server);
                }
                m_release = false;
            }
        }
        // The links as they were polled; accepting adds one at the end.
        const std::size_t polled = m_links.size();
        for (std::size_t i = 0; i < polled; ++i) {
            Link& link = m_links[i];
            if (link.client >= 0 && fds[2 + 2 * i].revents != 0 && !fromClient(link)) {
                closeSocket(link.client);
                closeSocket(link.server);
            }
            // Tests the server's descriptor afresh, as the client's branch above may just have
            // closed it.
            if (link.server >= 0 && fds[3 + 2 * i].revents != 0 && !fromServer(link)) {
                closeSocket(link.client);
                closeSocket(link.server);
            }
        }
        m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                     [](const Link& link) { return link.client < 0 && link.server < 0; }),
                      m_links.end());
        // Accepting waits until the polled links are dealt with, so their indexes match fds
        // throughout the loop.
        if (fds[1].revents != 0)
            accept();
    }
}

void PostgresRelay::accept()
{
    Link link;
    link.client = ::accept(m_listener.fd(), nullptr, nullptr);
    if (link.client < 0)
        return;
    link.server = connectTo(m_serverHost, m_serverPort);
    // With no server to reach, the client sees its connection accepted and then closed.
    if (link.server < 0) {
        closeSocket(link.client);
        return;
    }
    m_links.push_back(std::move(link));
}

bool PostgresRelay::fromClient(Link& link)
{
    char bytes[65536];
    ssize_t n = ::recv(link.client, bytes, sizeof bytes, 0);
    if (n <= 0)
        return false;
    // One read may bring part of a message or several, so bytes collect here and the loop takes
    // out whole ones; a remainder waits for the next call.
    link.fromClient.append(bytes, static_cast<std::size_t>(n));

    while (true) {
        std::string& buffer = link.fromClient;
        std::size_t size;
        if (!link.started) {
            // Start-up messages have no type byte: length, then a code.
            if (buffer.size() < 8)
                return true;
            size = bigEndian(buffer, 0);
            std::uint32_t code = bigEndian(buffer, 4);
            if (buffer.size() < size)
                return true;
            // After an encryption request the client sends another untyped message on the same
            // connection, so the link does not count as started yet.
            link.started = code != kSslRequest && code != kGssRequest;
        } else {
            if (buffer.size() < 5)
                return true;
            // The length counts itself but not the type byte: a length of 11 makes a message of 12
            // bytes.
            size = 1 + bigEndian(buffer, 1);
            if (buffer.size() < size)
                return true;
        }
        std::string message = buffer.substr(0, size);
        buffer.erase(0, size);

        // The start-up message itself also gets here, but its first byte is the high byte of its
        // length, 0 at ordinary sizes, so it matches neither type.
        if (link.started && isCommit(message)) {
            Fault fault;
            {
                // Reading and disarming under one lock lets exactly one COMMIT meet the fault.
                std::lock_guard<std::mutex> lock(m_mutex);
                fault = m_fault;
                m_fault = Fault::None;
            }
            if (fault == Fault::HoldCommit) {
                ++m_faultsMet;
                closeSocket(link.client);  // the server's side stays open
                buffer.clear();
                // True although the client is gone: false would make run() close the server's side
                // too and end the transaction that is to stay open.
                return true;
            }
            if (fault == Fault::LoseCommitAnswer) {
                ++m_faultsMet;
                // The COMMIT is still sent below; only what comes back is withheld.
                link.losingAnswer = true;
            }
        }
        if (!sendAll(link.server, message))
            return false;
    }
}

bool PostgresRelay::fromServer(Link& link)
{
    char bytes[65536];
    ssize_t n = ::recv(link.server, bytes, sizeof bytes, 0);
    if (n <= 0)
        return false;
    // For a held link the server's bytes are read and dropped, otherwise poll() would report them
    // again and again.
    if (!link.losingAnswer)
        return link.client < 0 || sendAll(link.client, std::string(bytes, static_cast<std::size_t>(n)));

    // Once the server is ready for the next query, the COMMIT is done: the
    // connection breaks with none of its answer passed on.
    link.fromServer.append(bytes, static_cast<std::size_t>(n));
    std::size_t at = 0;
    // Steps from header to header. An answer of 'C' with length 11 takes 12 bytes, so the 'Z' is
    // found at 12. An incomplete message puts `at` past the end, and the walk starts over when
    // more bytes arrive.
    while (link.fromServer.size() >= at + 5) {
        if (link.fromServer[at] == 'Z')
            return false;
        at += 1 + bigEndian(link.fromServer, at + 1);
    }
    return true;
}

}  // namespace testing_support
