/*
 * Carries frames between the service and the serial port, either directly or through one worker
 * thread. fv_send and fv_recv move a whole frame, in the clear or in 16-byte enciphered blocks, on
 * top of fv_write and fv_read, whose waits are each bounded by m_timeoutMs. Before startWorker,
 * direct uses the port itself; afterwards put_command leaves the frame in m_command, fv_thread
 * does the transfer, and fv_get_response collects m_reply. The hand-over fields are guarded by
 * m_mutex, which the worker releases during serial transfers so that callers can go on polling.
 * The port must be open before commands are put, and fv_term joins the worker before closing it.
 */
#include "FvLink.h"

#define FV_MODULE "fvlink"
#include "FvLog.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Splits milliseconds for select(): 2500 becomes 2 s and 500000 us.
timeval timeoutOf(int ms)
{
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

void sleepMs(int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the time still left in ts, so repeating the call completes
    // the original wait instead of starting it afresh.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

void fvDump(const char* prefix, const std::uint8_t* data, int size)
{
    std::string line = prefix;
    char part[32];
    std::snprintf(part, sizeof part, "n=%d, ", size);
    line += part;
    for (int i = 0; i < size && i < 16; ++i) {
        std::snprintf(part, sizeof part, " %02X", data[i]);
        line += part;
    }
    if (size > 16)
        line += "...";
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

FvLink::FvLink(const FvTimings& timings)
    : m_timings(timings)
    , m_timeoutMs(timings.startupTimeoutMs)
{
}

// The worker must be joined before the members it uses are destroyed, and destroying a std::thread
// that is still joinable would end the program.
FvLink::~FvLink()
{
    fv_term();
}

bool FvLink::openPort(const std::string& path)
{
    // O_NOCTTY keeps the port from becoming the service's controlling terminal, and O_CLOEXEC
    // keeps programs started by the service from inheriting it.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("fv_open_serial");
        FV_LOG("Can't open %s.", path.c_str());
        return false;
    }
    termios tio;
    std::memset(&tio, 0, sizeof tio);
    // 8 data bits, odd parity, 1 stop bit, receiver on, modem lines
    // ignored; no input, output or line processing.
    tio.c_cflag = CS8 | PARENB | PARODD | CREAD | CLOCAL;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // Reads never block in the driver: every wait is a select() with a bound.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B57600);
    cfsetospeed(&tio, B57600);
    // Drops bytes queued in either direction before the new settings, so nothing received at
    // another speed is read as part of a frame.
    tcflush(fd, TCIOFLUSH);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        std::perror("fv_open_serial");
        FV_LOG("Can't open %s.", path.c_str());
        ::close(fd);
        return false;
    }
    // m_fd is set only after every setting has been accepted, because the other methods take m_fd
    // >= 0 to mean a usable port.
    m_fd = fd;
    FV_LOG("%s opened.", path.c_str());
    return true;
}

void FvLink::closePort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a second closePort harmless, which matters because fv_term may follow
    // an explicit close.
    m_fd = -1;
}

// Keeps the raw key next to the keyed cipher because some command frames carry the key itself.
// Encryption is not switched on here; that is setEncrypted's job.
bool FvLink::setLinkKey(const std::uint8_t key[FvLinkKeySize])
{
    std::memcpy(m_linkKey, key, FvLinkKeySize);
    return m_cipher.setKey(key);
}

// Returns size once everything is written, or -1. The bound applies to each wait, so a long frame
// that keeps making progress may take longer than m_timeoutMs in total.
int FvLink::fv_write(const std::uint8_t* data, int size)
{
    int done = 0;
    while (done < size) {
        fd_set set;
        // select() overwrites both the set and, on Linux, the timeout, so both are built anew in
        // every round.
        FD_ZERO(&set);
        FD_SET(m_fd, &set);
        timeval tv = timeoutOf(m_timeoutMs);
        const int r = select(m_fd + 1, nullptr, &set, nullptr, &tv);
        if (r < 0) {
            FV_LOG("select error(%d).", errno);
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0) {
            FV_LOG("select timeout.");
            return -1;
        }
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            FV_LOG("read error. (%d)", errno);
            return -1;
        }
        // write() may accept only part of the data; the next round continues after the bytes
        // already taken.
        done += int(n);
    }
    return done;
}

// All or nothing for the caller: size bytes, or -1. Bytes that arrived before a failure have
// already left the port, so the caller can't simply retry the same read; fv_purge_pending_data
// clears what remains before the next command.
int FvLink::fv_read(std::uint8_t* out, int size)
{
    int done = 0;
    while (done < size) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_fd, &set);
        timeval tv = timeoutOf(m_timeoutMs);
        const int r = select(m_fd + 1, &set, nullptr, nullptr, &tv);
        if (r < 0) {
            FV_LOG("select error(%d).", errno);
            if (errno == EINTR)
                continue;
            int waiting = 0;
            FV_LOG("nread = %d.", waiting);
            return -1;
        }
        if (r == 0) {
            FV_LOG("select timeout(%d).", m_timeoutMs);
            return -1;
        }
        const ssize_t n = ::read(m_fd, out + done, size_t(size - done));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Readable but nothing to read: the line is gone (a hung-up
        // terminal), and waiting again would spin.
        if (n <= 0) {
            FV_LOG("read error(%d).", n < 0 ? errno : 0);
            return -1;
        }
        done += int(n);
    }
    return done;
}

int FvLink::fv_read_decrypt(std::uint8_t out[16])
{
    std::uint8_t block[16];
    if (fv_read(block, 16) != 16)
        return -1;
    return m_cipher.decryptBlock(block, out) ? 16 : -1;
}

// Returns the bytes put on the wire, not the frame's length. In encrypted mode that is a multiple
// of 16, so a 4-byte frame returns 16; callers therefore have to test for less than the length,
// not for inequality.
int FvLink::fv_send(const std::uint8_t* frame, int length)
{
    if (!frame || length < 0 || m_fd < 0) {
        FV_LOG("fv=%p, buf=%p, buf_len=%d", static_cast<void*>(this), static_cast<const void*>(frame), length);
        return -1;
    }
    fvDump("send ", frame, length);
    if (!m_encrypted)
        return fv_write(frame, length);
    int written = 0;
    for (int at = 0; at < length; at += 16) {
        // The zeroed block pads the last piece. A 19-byte frame goes out as two blocks, the second
        // holding 3 frame bytes and 13 zeros.
        std::uint8_t plain[16] = {};
        const int piece = length - at < 16 ? length - at : 16;
        std::memcpy(plain, frame + at, size_t(piece));
        std::uint8_t block[16];
        if (!m_cipher.encryptBlock(plain, block) || fv_write(block, 16) != 16) {
            FV_LOG("errno = %d.", errno);
            return -1;
        }
        written += 16;
    }
    return written;
}

// Returns the frame's length with its 3-byte header. In encrypted mode a reply too big for the
// buffer is read to its end and gives 0; in the clear it is drained and gives -1. Failed reads
// give -1 in both modes.
int FvLink::fv_recv(std::uint8_t* out, int capacity)
{
    if (!out || capacity < 3 || m_fd < 0) {
        FV_LOG("fv=%p, buf=%p, buf_len=%d", static_cast<void*>(this), static_cast<void*>(out), capacity);
        return -1;
    }
    if (m_encrypted) {
        std::uint8_t block[16];
        if (fv_read_decrypt(block) != 16) {
            FV_LOG("errno = %d.", errno);
            return -1;
        }
        // The length field is big-endian and counts only the payload: 02 1D is 541, making a frame
        // of 544 bytes.
        const int length = (block[1] << 8) | block[2];
        if (length > int(FvReplyLengthMax)) {
            FV_LOG("Recv Bytes Error.");
            std::string bytes;
            char part[4];
            for (std::uint8_t b : block) {
                std::snprintf(part, sizeof part, "%02x ", b);
                bytes += part;
            }
            std::fprintf(stdout, "%s\n", bytes.c_str());
        }
        const int total = 3 + length;
        // A reply that doesn't fit is still read block by block without being stored; stopping
        // early would leave its remaining blocks to be taken for the start of the next reply.
        const bool keep = total <= capacity;
        if (!keep)
            FV_LOG("buffer too small. buf_len = %d, left = %d", capacity, total);
        int held = 0;
        // Counts frame bytes up to total, which leaves out the padding of the last block. With a
        // total of 20, the second block contributes 4 bytes.
        auto take = [&](const std::uint8_t* b) {
            for (int i = 0; i < 16 && held < total; ++i) {
                if (keep)
                    out[held] = b[i];
                ++held;
            }
        };
        take(block);
        const int blocks = int(fvFrameBlocks(std::size_t(total)));
        for (int i = 1; i < blocks; ++i) {
            if (fv_read_decrypt(block) != 16) {
                FV_LOG("errno = %d.", errno);
                return -1;
            }
            take(block);
        }
        if (!keep)
            return 0;
        fvDump("recv ", out, held);
        return held;
    }
    if (fv_read(out, 3) != 3)
        return -1;
    const int length = (out[1] << 8) | out[2];
    if (capacity >= length + 3) {
        if (length > 0 && fv_read(out + 3, length) != length)
            return -1;
        fvDump("recv ", out, 3 + length);
        return 3 + length;
    }
    FV_LOG("buffer too small");
    std::uint8_t sink[100];
    // Discards the oversized reply until the line has been silent for one m_timeoutMs, or until a
    // read fails or returns nothing.
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_fd, &set);
        timeval tv = timeoutOf(m_timeoutMs);
        if (select(m_fd + 1, &set, nullptr, nullptr, &tv) <= 0)
            break;
        if (::read(m_fd, sink, sizeof sink) <= 0)
            break;
    }
    return -1;
}

// Empties the receive side before a new command, so that a late answer to an earlier one isn't
// taken for its reply. It reads only what has already arrived.
void FvLink::fv_purge_pending_data()
{
    std::uint8_t piece[100];
    int last = 0;
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_fd, &set);
        // A zero timeout makes select() a mere check, so an empty line ends the loop at once.
        timeval tv{0, 0};
        const int r = select(m_fd + 1, &set, nullptr, nullptr, &tv);
        if (r < 0) {
            FV_LOG("select error.(%d)", errno);
            if (errno == EINTR)
                continue;
            break;
        }
        if (r == 0)
            break;
        const ssize_t n = ::read(m_fd, piece, sizeof piece);
        if (n <= 0)
            break;
        last = int(n);
    }
    if (last > 0) {
        fvDump("purge ", piece, last);
        // Deciphering serves the trace only, and covers just the first block of the last piece
        // read.
        if (m_encrypted && last >= 16) {
            std::uint8_t plain[16];
            if (m_cipher.decryptBlock(piece, plain))
                fvDump("purge(dec) ", plain, 16);
        }
    }
}

// The hand-over fields are reset before the thread exists, so the worker starts idle and without a
// command.
bool FvLink::startWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_idle = true;
        m_commandLength = 0;
        m_replyLength = 0;
        m_pending = false;
    }
    try {
        m_thread = std::thread([this] { fv_thread(); });
    } catch (const std::system_error&) {
        // m_thread stays unjoinable after this failure, so workerRunning remains false and fv_term
        // only closes the port.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        return false;
    }
    return true;
}

void FvLink::fv_term()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Changed under the mutex so that the worker can't check its wait condition, miss the
            // change and then sleep through the notification.
            m_running = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Closed only after the join, because the worker may be in the middle of a transfer on this
    // descriptor.
    closePort();
}

// 1 when no reply is outstanding, and also when the port is closed; 0 from put_command until
// fv_get_response has taken the final reply.
int FvLink::fv_ready()
{
    if (m_fd < 0)
        return 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending ? 0 : 1;
}

bool FvLink::put_command(const std::uint8_t* frame, int length)
{
    if (m_fd < 0 || !frame || length <= 0 || length > int(ExchangeSize))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The command before (one whose caller gave up) finishes first: the
    // worker is bounded by its serial waits, so this wait is too.
    const bool free = m_idleCond.wait_for(lock,
        std::chrono::milliseconds(m_timeoutMs + m_timings.sendFailPauseMs + 1000),
        [this] { return !m_running || (m_idle && m_commandLength == 0); });
    if (!free || !m_running) {
        FV_LOG("worker busy, command dropped.");
        return false;
    }
    m_pending = true;
    // Drops a reply nobody collected, so the next one fetched belongs to this command.
    m_replyLength = 0;
    std::memset(m_command, 0, sizeof m_command);
    std::memcpy(m_command, frame, size_t(length));
    m_commandLength = length;
    fvDump("fv: put_command: ", frame, length);
    FV_LOG("command length = %d", length);
    m_wake.notify_all();
    return true;
}

// Taking a reply clears it, even when it doesn't fit and -1 is returned. On a closed port a buffer
// of more than 3 bytes gets 00 00 00, which has the form of a success reply without payload.
int FvLink::fv_get_response(std::uint8_t* out, int capacity)
{
    if (m_fd < 0) {
        FV_LOG("FvData.fd is bad. %d", m_fd);
        if (capacity > 3) {
            out[0] = out[1] = out[2] = 0;
            return 3;
        }
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = m_replyLength;
    m_replyLength = 0;
    if (n > 0) {
        if (capacity >= n)
            std::memcpy(out, m_reply, size_t(n));
        else
            n = -1;
    }
    // The interim notice can be taken while the worker is still receiving; m_pending must then
    // stay set, because the final reply is yet to come.
    if (n != 0 && m_idle && m_commandLength == 0)
        m_pending = false;
    return n;
}

// Waits up to polls times pollMs. The first thing to arrive ends the wait, including an interim
// notice, so commands that produce one need a caller that polls past it. A result of 0 also covers
// a closed port and a command not accepted.
int FvLink::cmd_resp(const std::uint8_t* frame, int length, std::uint8_t* out, int capacity)
{
    if (m_fd < 0)
        return 0;
    if (!put_command(frame, length))
        return 0;
    int n = 0;
    for (int i = 1; i <= m_timings.polls; ++i) {
        sleepMs(m_timings.pollMs);
        n = fv_get_response(out, capacity);
        if (n != 0)
            return n;
        if (i == m_timings.polls)
            FV_LOG("timeout.");
    }
    return n;
}

int FvLink::direct(const std::uint8_t* frame, int length, std::uint8_t* out, int capacity)
{
    if (m_fd < 0)
        return -1;
    if (workerRunning()) {
        const int n = cmd_resp(frame, length, out, capacity);
        if (n == 0)
            FV_LOG("fv_recv Error");
        return n > 0 ? n : -1;
    }
    fv_purge_pending_data();
    const int sent = fv_send(frame, length);
    if (sent < length) {
        FV_LOG("fv_send Error");
        return -1;
    }
    const int n = fv_recv(out, capacity);
    if (n <= 0) {
        FV_LOG("fv_recv Error");
        return -1;
    }
    return n;
}

int FvLink::fv_capture_finished(int length, const std::uint8_t* reply)
{
    return length == 4 && reply[0] == 0x00 && reply[1] == 0x00 && reply[2] == 0x01 && reply[3] == 0x55
        ? 1
        : 0;
}

// Loops between waiting for a command and carrying it out. The command is copied out under the
// lock, the transfer runs without it, and the result is published under it again. When a transfer
// fails no final reply is stored, and the caller notices only by its polls running out.
void FvLink::fv_thread()
{
    std::uint8_t command[ExchangeSize];
    std::uint8_t reply[ExchangeSize];
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle = true;
    m_idleCond.notify_all();
    while (m_running) {
        m_wake.wait(lock, [this] { return m_commandLength > 0 || !m_running; });
        if (!m_running)
            break;
        const int length = m_commandLength;
        std::memcpy(command, m_command, size_t(length));
        // Clearing the length and leaving idle under one lock keeps put_command waiting for the
        // whole transfer, although its buffer is already free.
        m_commandLength = 0;
        m_idle = false;
        lock.unlock();

        fv_purge_pending_data();
        int n = 0;
        if (fv_send(command, length) < 0) {
            FV_LOG("force command error.");
            sleepMs(m_timings.sendFailPauseMs);
        } else {
            // The final reply follows the interim notice; the notice stays
            // visible to a caller until the final reply replaces it.
            while ((n = fv_recv(reply, int(sizeof reply))) > 0 && fv_capture_finished(n, reply)) {
                std::lock_guard<std::mutex> notice(m_mutex);
                m_replyLength = n;
                std::memcpy(m_reply, reply, size_t(n));
            }
        }
        lock.lock();
        // The reply and the end of the command are seen together.
        if (n > 0) {
            m_replyLength = n;
            std::memcpy(m_reply, reply, size_t(n));
        }
        m_idle = true;
        m_idleCond.notify_all();
    }
    // Wakes callers still waiting in put_command, which then see m_running false and give up at
    // once.
    m_idle = true;
    m_idleCond.notify_all();
}
