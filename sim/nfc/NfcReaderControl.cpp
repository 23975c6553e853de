/*
 * Sends one-line text requests over a Unix stream socket and turns each answer line into a success
 * flag and a text. A caller connects first; the command methods then build a line and pass it
 * through request(), which blocks until a whole line arrives or time runs out. They share one
 * descriptor and one buffer of unread bytes. A failed send, a timeout or a lost peer closes the
 * connection, so later requests return false until connectTo() succeeds again.
 */
#include "NfcReaderControl.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() would take a negative timeout as an endless wait.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

NfcReaderControl::~NfcReaderControl()
{
    close();
}

std::string NfcReaderControl::channelPath(const std::string& root, const std::string& port)
{
    return root + port;
}

void NfcReaderControl::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

bool NfcReaderControl::connectTo(const std::string& path, int timeoutMs)
{
    close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, so that the zeroed address still ends in a null byte
    // after the copy.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
        // Checked only after an attempt, so a timeout of 0 still tries to connect once.
        if (msLeft(deadline) == 0)
            return false;
        // The reader is not open yet: its program is still starting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool NfcReaderControl::request(const std::string& line, std::string* reply, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    const std::string text = line + "\n";
    // MSG_NOSIGNAL makes a vanished peer a failed send instead of a SIGPIPE that could end the
    // process.
    if (send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) {
        close();
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t end;
    // The deadline is fixed before the loop, so neither signals nor an answer arriving in pieces
    // extend the wait.
    while ((end = m_pending.find('\n')) == std::string::npos) {
        pollfd pfd{m_fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, msLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // The reply may still come; a later request must not take it for its own.
            close();
            return false;
        }
        char buf[512];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0) {
            close();
            return false;
        }
        m_pending.append(buf, size_t(n));
    }
    const std::string answer = m_pending.substr(0, end);
    // Bytes after the newline stay buffered for the next request.
    m_pending.erase(0, end + 1);
    const bool ok = answer == "ok" || answer.rfind("ok ", 0) == 0;
    // "ok 5" gives "5" and a bare "ok" gives an empty text, while a refusal is handed over whole.
    // When no answer came, the caller's string is left untouched.
    if (reply)
        *reply = ok ? (answer.size() > 3 ? answer.substr(3) : std::string()) : answer;
    return ok;
}

static std::string withPolls(std::string line, int polls)
{
    // withPolls("remove", 3) gives "remove 3"; a count of 0 or less is left out.
    return polls > 0 ? line + " " + std::to_string(polls) : line;
}

bool NfcReaderControl::presentFelica(const std::string& idm, const std::string& pmm, int polls)
{
    return request(withPolls("felica " + idm + " " + pmm, polls));
}

bool NfcReaderControl::presentTypeA(const std::string& uid, int polls)
{
    return request(withPolls("typea " + uid, polls));
}

bool NfcReaderControl::remove(int polls)
{
    return request(withPolls("remove", polls));
}

bool NfcReaderControl::then(const std::string& entry)
{
    return request("then " + entry);
}

bool NfcReaderControl::failTimeout(int count)
{
    return request("fail timeout " + std::to_string(count));
}

bool NfcReaderControl::failOther(int count)
{
    return request("fail other " + std::to_string(count));
}

bool NfcReaderControl::pass(int count)
{
    return request("pass " + std::to_string(count));
}

bool NfcReaderControl::waitPolls(int count, int timeoutMs)
{
    // If the timeout passes first, request() also drops the connection.
    return request("polls " + std::to_string(count), nullptr, timeoutMs);
}

std::map<std::string, std::string> NfcReaderControl::status()
{
    std::map<std::string, std::string> values;
    std::string reply;
    if (!request("status", &reply))
        return values;
    std::istringstream in(reply);
    for (std::string item; in >> item;) {
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a"; words without one are
        // skipped.
        const size_t eq = item.find('=');
        if (eq != std::string::npos)
            values[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return values;
}

std::string NfcReaderControl::trace()
{
    std::string reply;
    // A failed request and an empty trace both give an empty string.
    return request("trace", &reply) ? reply : std::string();
}
