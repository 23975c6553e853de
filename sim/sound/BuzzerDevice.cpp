/*
 * Turns the frames written to a FIFO into logged beeps. start() opens the FIFO and a wake pipe and
 * starts run(), which waits on both, decodes what arrives and, for each volume, writes the log
 * line before calling the listener. stop() wakes the thread, joins it and then closes the
 * descriptors.
 */
#include "BuzzerDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

BuzzerDevice::BuzzerDevice(std::string device, std::string callsLog, BeepListener listener)
    : m_device(std::move(device))
    , m_callsLog(std::move(callsLog))
    , m_listener(std::move(listener))
{
}

BuzzerDevice::~BuzzerDevice()
{
    stop();
}

// Must not be called again while the thread runs: assigning to a joinable std::thread ends the
// program.
bool BuzzerDevice::start()
{
    struct stat st {
    };
    if (stat(m_device.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        m_error = m_device + " is not a FIFO";
        return false;
    }
    // Read and write: the FIFO never reads as ended between two runs of the
    // tool, and the open never waits for a writer.
    m_fd = ::open(m_device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = m_device + ": " + std::strerror(errno);
        return false;
    }
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = std::string("no pipe: ") + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

// Does nothing after a failed start or an earlier stop, so the destructor can always call it. The
// listener must not, as the thread would then join itself.
void BuzzerDevice::stop()
{
    if (m_thread.joinable()) {
        const char c = 's';
        (void)!::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int* fd : {&m_fd, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void BuzzerDevice::run()
{
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        unsigned char buf[256];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        // The descriptor does not block, so a read that yields nothing just goes back to waiting.
        if (n <= 0)
            continue;
        for (int volume : m_decoder.feed(buf, std::size_t(n))) {
            record(volume);
            if (m_listener)
                m_listener(volume);
        }
    }
}

void BuzzerDevice::record(int volume) const
{
    // Large enough for any int: 12 characters of text, up to 11 for the number, the line end and
    // the terminating zero make 25.
    char line[32];
    const int len = std::snprintf(line, sizeof line, "buzzer beep %d\n", volume);
    // Opened afresh for each beep, so the log may be removed in between. If it cannot be opened
    // the line is dropped, but the listener still hears the beep.
    const int fd = ::open(m_callsLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write: the line never mixes with those the stand-ins append.
    (void)!::write(fd, line, std::size_t(len));
    ::close(fd);
}
