/*
 * Plays a finger vein sensor behind a pseudo-terminal: frames the service writes to the port are
 * decoded, answered from a table of templates and recorded for inspection. start() prepares the
 * port, the GPIO value files, the reset watch and the control socket, then a single thread in
 * run() polls them until stop(). A command that needs a finger is parked in m_pending, and
 * finishPending() answers it once a finger rests or the deadline passes. m_mutex guards the state
 * that thread shares with outside callers, and wake() interrupts the poll so that a placed or
 * lifted finger is noticed at once.
 */
#include "FvSensorSim.h"

#include "FvLinkKey.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr int kLineBusy = 224;
constexpr int kLineTouch = 225;
constexpr int kLinePass = 226;
constexpr int kLineReset = 255;
constexpr std::size_t kMaxControlLine = 4096;
constexpr std::size_t kTemplateLimit = 2000;

// A steady clock, so setting the system time neither cuts short nor prolongs a wait for a finger.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// For "/a/b" this tries "/", "/a" and "/a/b" in turn. The results are ignored because a directory
// that exists already also counts as a failure.
void makeDirs(const std::string& path)
{
    for (std::size_t at = 1; at != std::string::npos; at = path.find('/', at + 1)) {
        if (at > 0)
            mkdir(path.substr(0, at).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

std::string dirOf(const std::string& path)
{
    const std::size_t at = path.rfind('/');
    return at == std::string::npos ? "." : path.substr(0, at);
}

// Written whole or not at all: a reader never sees an empty value file.
void writeAtomically(const std::string& path, const std::string& text)
{
    // The temporary file lies beside its target, since rename() replaces a file in one step only
    // within a file system.
    const std::string tmp = path + ".sim";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
}

// XOR of the first 540 bytes read as 135 big-endian words. The frame must be at least that long;
// the sum itself is stored behind them, at 540 to 543, and is not part of it.
std::uint32_t checksum(const std::uint8_t* frame)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < 540; i += 4)
        sum ^= (std::uint32_t(frame[i]) << 24) | (std::uint32_t(frame[i + 1]) << 16)
            | (std::uint32_t(frame[i + 2]) << 8) | frame[i + 3];
    return sum;
}

// Gathers six bits a character and emits a byte whenever eight are there: "QUI=" gives 65 after
// the U with four bits left over, then 66 after the I. Decoding ends at the first '='; any other
// character outside the alphabet, a blank included, fails the whole text.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>* out)
{
    static const std::string alphabet
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out->clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos)
            return false;
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(std::uint8_t((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

std::string hexByte(std::uint8_t b)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

} // namespace

FvSensorSim::FvSensorSim(Options options)
    : m_options(std::move(options))
    , m_quality(m_options.quality)
{
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here
// even when nobody called stop().
FvSensorSim::~FvSensorSim()
{
    stop();
}

std::string FvSensorSim::portPath(const std::string& root)
{
    return root + "/dev/ttySC1";
}

std::string FvSensorSim::controlPath(const std::string& root)
{
    return root + "/sim/fvsensor.sock";
}

std::string FvSensorSim::linePath(const std::string& root, int line)
{
    return root + "/sys/class/gpio/gpio" + std::to_string(line) + "/value";
}

// The same seed gives the same bytes in any process, so a tool can store a template and another
// can later present the matching finger without exchanging data. The unsigned arithmetic wraps by
// design, and the byte is taken from bit 16 upwards because the low bits of such a generator
// repeat quickly.
FvSensorSim::Vein FvSensorSim::veinOf(int seed)
{
    Vein v(VeinSize);
    unsigned state = unsigned(seed) * 2654435761u + 12345u;
    for (auto& b : v) {
        state = state * 1103515245u + 12345u;
        b = std::uint8_t(state >> 16);
    }
    return v;
}

// A step that fails puts its reason in m_error and returns with the descriptors opened so far
// still held; stop() or the destructor releases them.
bool FvSensorSim::start()
{
    loadFlash();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave side cannot be opened until both grantpt() and unlockpt() have succeeded.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_error = "no pseudo-terminal";
        return false;
    }
    const char* slaveName = ptsname(m_master);
    if (!slaveName) {
        m_error = "no pseudo-terminal name";
        return false;
    }
    // Held open for the life of the sensor, so the line never hangs up
    // between two runs of the service.
    m_slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        m_error = "cannot open the pseudo-terminal";
        return false;
    }
    // Raw mode, because the terminal layer would otherwise echo bytes and translate or swallow
    // those of a binary frame that look like control characters.
    termios tio;
    if (tcgetattr(m_slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
    }
    // Non-blocking, so that readPort() can read until nothing is left and writeWire() can limit
    // its own waiting.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // The pseudo-terminal's name differs from run to run; the link gives the service a fixed one.
    // An old link goes first, since symlink() refuses a name that exists.
    const std::string port = portPath(m_options.root);
    makeDirs(dirOf(port));
    ::unlink(port.c_str());
    if (symlink(slaveName, port.c_str()) != 0) {
        m_error = "cannot link " + port;
        return false;
    }
    // The reset line gets its directory too, although no value is written there: the watch below
    // needs a directory to exist.
    for (int line : {kLineBusy, kLineTouch, kLinePass, kLineReset})
        makeDirs(dirOf(linePath(m_options.root, line)));
    // The touch line is low while a finger rests, so 1 means that the sensor is empty.
    writeLine(kLineTouch, 1);
    writeLine(kLineBusy, 0);
    writeLine(kLinePass, 1);

    // Both ends are non-blocking: wake() must not hang on a full pipe, and the loop in run() that
    // drains it must come to an end.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = "no pipe";
        return false;
    }
    // The reset line is watched before start() returns: a service started at
    // once resets the sensor before the serving thread may have run at all,
    // and a reset missed leaves the line at the service's speed.
    m_notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The directory is watched rather than the file, which may not exist yet or may be replaced by
    // a rename (IN_MOVED_TO). The simulator itself never writes this line, so it cannot trigger
    // its own reset.
    if (m_notify < 0
        || inotify_add_watch(m_notify, dirOf(linePath(m_options.root, kLineReset)).c_str(),
               IN_CLOSE_WRITE | IN_MOVED_TO)
            < 0) {
        m_error = "cannot watch the reset line";
        return false;
    }
    if (m_options.control) {
        const std::string path = controlPath(m_options.root);
        makeDirs(dirOf(path));
        ::unlink(path.c_str());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) {
            m_error = "control path too long";
            return false;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // bind() creates the socket file and nobody can connect before listen(), so the mode is
        // already narrowed when the first client arrives.
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || chmod(path.c_str(), 0600) != 0 || listen(m_listen, 8) != 0) {
            m_error = "cannot listen at " + path;
            return false;
        }
    }
    m_stop = false;
    // Started last, since run() uses the descriptors set up above.
    m_thread = std::thread([this] { run(); });
    return true;
}

void FvSensorSim::stop()
{
    // Joined before anything is closed, because run() works on the same descriptors and clients.
    // The flag alone would not end it: with no command waiting its poll has no timeout, so wake()
    // has to follow.
    if (m_thread.joinable()) {
        m_stop = true;
        wake();
        m_thread.join();
    }
    for (auto& c : m_clients)
        ::close(c.first);
    m_clients.clear();
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(controlPath(m_options.root).c_str());
    }
    for (int* fd : {&m_listen, &m_master, &m_slave, &m_wake[0], &m_wake[1], &m_notify}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void FvSensorSim::wake()
{
    // The value of the byte is irrelevant. A failed write to a full pipe loses nothing, as the
    // bytes already in it wake the thread anyway; before start() there is no pipe and the call
    // does nothing.
    const char c = 'w';
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], &c, 1);
}

// The flash file: one record a template, its bank (two bytes, high first),
// its slot (one byte) and its vein bytes. A short or damaged file keeps the
// whole records before the damage.
void FvSensorSim::loadFlash()
{
    if (m_options.flashFile.empty())
        return;
    FILE* f = std::fopen(m_options.flashFile.c_str(), "rb");
    if (!f)
        return;
    std::vector<std::uint8_t> record(3 + VeinSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counting in single bytes makes a cut-off last record return less than the full size, which
    // ends the loop. If a bank and slot occur twice, the later record wins.
    while (std::fread(record.data(), 1, record.size(), f) == record.size()) {
        // The bytes 0x01 0x02 give bank 258, undoing the split in saveFlash().
        const int bank = (record[0] << 8) | record[1];
        m_templates[{bank, record[2]}] = Vein(record.begin() + 3, record.end());
    }
    std::fclose(f);
}

// Called with m_mutex held, after every change of the templates.
void FvSensorSim::saveFlash() const
{
    if (m_options.flashFile.empty())
        return;
    const std::string tmp = m_options.flashFile + ".sim";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return;
    bool ok = true;
    for (const auto& t : m_templates) {
        const std::uint8_t head[3] = {std::uint8_t(t.first.first >> 8),
            std::uint8_t(t.first.first & 0xff), std::uint8_t(t.first.second)};
        ok = ok && std::fwrite(head, 1, 3, f) == 3
            && std::fwrite(t.second.data(), 1, t.second.size(), f) == t.second.size();
    }
    // fclose() may be the first to report a failed write, as the data is buffered, so its result
    // counts as well. It stands left of the && so that the file is closed even after an earlier
    // error; the old flash file is replaced only if everything was written.
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        std::rename(tmp.c_str(), m_options.flashFile.c_str());
    else
        std::remove(tmp.c_str());
}

// The line goes back to a speed the service never uses, as after power-on.
// A pseudo-terminal drops the parity bit the service asks for, and the C
// library reports that as an invalid setting unless the same call changes the
// speed: a line left at the service's speed would refuse the service's next
// start (after a crash, say), while the old one still works.
void FvSensorSim::resetLineSpeed()
{
    termios tio;
    if (tcgetattr(m_slave, &tio) != 0)
        return;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(m_slave, TCSANOW, &tio);
}

void FvSensorSim::writeLine(int line, int level)
{
    writeAtomically(linePath(m_options.root, line), level ? "1\n" : "0\n");
}

// ---- Serving ---------------------------------------------------------------

void FvSensorSim::run()
{
    // The reset line: a service that starts (again) resets the sensor,
    // which then talks in the clear until the next link set-up.
    const int notify = m_notify;
    while (!m_stop) {
        // The first four places are fixed and used by index below; clients follow from index 4.
        // Without a control channel m_listen is negative, and poll() skips such an entry.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}, {notify, POLLIN, 0},
            {m_listen, POLLIN, 0}};
        for (const auto& c : m_clients)
            fds.push_back({c.first, POLLIN, 0});
        // -1 waits without limit, which is right while no command is pending. Otherwise the poll
        // ends when the deadline is due, so the timeout answer needs no other event. The remaining
        // time is held at 0 or above, since a negative value would mean waiting forever.
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending.code) {
                if (m_finger)
                    timeout = 0;
                else
                    timeout = int(std::max(0LL, m_pending.deadlineMs - nowMs()));
            }
        }
        const int r = poll(fds.data(), fds.size(), timeout);
        // After an interrupted poll the revents are still the zeros they were built with, so the
        // pass goes straight on to finishPending().
        if (r < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        // Handled ahead of the port, so that frames the service sends after its reset meet a
        // decoder already emptied and without the old cipher.
        if (fds[2].revents & POLLIN) {
            char events[4096];
            while (::read(notify, events, sizeof events) > 0) {
            }
            // Only the service's start-up writes the reset line, and every
            // write of it is a reset (the pulse may be over before we look).
            std::lock_guard<std::mutex> lock(m_mutex);
            // A reset drops the link, half-received bytes, the waiting command (without an answer)
            // and the LED. Templates, the selected bank, the finger and injected faults outlive
            // it.
            m_linked = false;
            m_decoder.setCipher(nullptr);
            m_decoder.clear();
            m_pending = Pending();
            m_seqStarted = false;
            m_led = 0;
            resetLineSpeed();
        }
        if (fds[1].revents & POLLIN)
            readPort();
        if (fds[3].revents & POLLIN)
            acceptControl();
        // Runs without m_mutex: readControl() leads to control(), whose helpers lock it
        // themselves, and a std::mutex cannot be locked twice by one thread. A client accepted
        // just above is not in fds yet and gets its turn in the next pass.
        for (std::size_t i = 4; i < fds.size(); ++i) {
            if (fds[i].revents && !readControl(fds[i].fd)) {
                ::close(fds[i].fd);
                m_clients.erase(fds[i].fd);
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Comes after the port, so a command parked in this pass is answered at once if a finger
        // already rests.
        finishPending();
    }
}

void FvSensorSim::readPort()
{
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        // Held while the frames of this chunk are handled; handleFrame() and the reply functions
        // below it rely on that and must not lock again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_decoder.feed(buf, std::size_t(n));
        std::vector<std::uint8_t> frame;
        // Each frame is handled before the next is taken, because a link set-up switches the
        // decoder's cipher.
        while (m_decoder.next(&frame))
            handleFrame(frame);
    }
}

void FvSensorSim::writeWire(const std::vector<std::uint8_t>& frame)
{
    const std::vector<std::uint8_t> wire
        = fvEncodeFrame(frame.data(), frame.size(), m_linked ? &m_cipher : nullptr);
    std::size_t done = 0;
    while (done < wire.size()) {
        const ssize_t n = ::write(m_master, wire.data() + done, wire.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // The terminal's buffer is full. After a second without room the rest of the frame is
        // dropped, so that a service that stopped reading cannot hold this thread, and with it
        // m_mutex, for good.
        pollfd p{m_master, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0)
            return;
    }
}

void FvSensorSim::reply(std::uint8_t status, const std::vector<std::uint8_t>& payload)
{
    writeWire(fvMakeFrame(status, payload));
}

// An error is a frame of status 1 whose payload is the code alone; success has status 0.
void FvSensorSim::replyError(std::uint8_t code)
{
    reply(1, {code});
}

// A match means that all bytes are equal; there is no score or tolerance. Needs m_mutex held.
bool FvSensorSim::matchAt(int bank, int slot) const
{
    const auto it = m_templates.find({bank, slot});
    return m_finger && it != m_templates.end() && it->second == m_vein;
}

// A case that returns has given its answer; one that breaks out of the switch leaves the command
// waiting for a finger. Frames are counted and stored before silence and injected errors apply, so
// waitFrames() and frameCodes() also see those that got no proper answer.
void FvSensorSim::handleFrame(const std::vector<std::uint8_t>& frame)
{
    ++m_frames;
    m_codes.push_back(hexByte(frame[0]));
    m_received.push_back(frame);
    m_changed.notify_all();
    // Silence comes before injected errors: after silence(1) and failNext(code, 1) the next frame
    // gets no answer and the one after it gets the error.
    if (!m_options.answerVersion || m_silent > 0) {
        if (m_silent > 0)
            --m_silent;
        return;
    }
    if (m_failCount > 0) {
        --m_failCount;
        replyError(m_failCode);
        return;
    }
    const std::uint8_t code = frame[0];
    const std::size_t length = frame.size() - FvFrameHeader;
    const std::uint8_t* p = frame.data() + FvFrameHeader;
    // Some commands must repeat the link key at the start of their payload. The length is tested
    // first so that memcmp() stays inside a short frame.
    const bool keyed = length >= 16 && std::memcmp(p, m_keyBytes.data(), 16) == 0;
    switch (code) {
    case 0x14: {
        if (length < 1)
            return replyError(0x02);
        const std::string& text = p[0] == 0 ? m_options.version : m_options.serial;
        return reply(0, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    case 0x1F: {
        if (length != FvSetupSize)
            return replyError(0x02);
        fvDeriveLinkKey(p, m_keyBytes.data());
        m_cipher.setKey(m_keyBytes.data());
        // Set before the reply, so the answer to the set-up itself already goes out under the new
        // key.
        m_linked = true;
        m_decoder.setCipher(&m_cipher);
        return reply(0, {});
    }
    case 0x10: // beep
    case 0x1B: // PD clear
    case 0x20: // security level
    case 0x3A: // sub-template mode
    case 0x35: // flash initialise
        return reply(0, {});
    case 0x17:
        return reply(0, {0x00, 0x00, 0x00});
    case 0x33:
    case 0x34:
    case 0x36:
        return keyed ? reply(0, {}) : replyError(0x30);
    case 0x11:
        // Two bytes switch the LEDs named by a mask: with m_led 1, the payload 2, 1 gives 3, and
        // 1, 0 then gives 2. Five bytes set both LEDs at once. Other lengths change nothing but
        // are still answered as success.
        if (length == 2) {
            const int bits = p[0] & 3;
            m_led = p[1] ? (m_led | bits) : (m_led & ~bits);
        } else if (length == 5) {
            m_led = p[0] & 3;
        }
        return reply(0, {});
    case 0x1C:
        if (length != 2)
            return replyError(0x02);
        // Later store, delete and compare commands carry just a slot and work in this bank.
        m_bank = (p[0] << 8) | p[1];
        return reply(0, {});
    case 0x12: {
        // 4 leading bytes, 536 of vein and 4 of checksum.
        if (frame.size() != 544)
            return replyError(0x02);
        const std::uint32_t sum = (std::uint32_t(frame[540]) << 24) | (std::uint32_t(frame[541]) << 16)
            | (std::uint32_t(frame[542]) << 8) | frame[543];
        if (sum != checksum(frame.data()))
            return replyError(0x78);
        const std::pair<int, int> id{m_bank, p[0]};
        // The limit stops new entries only; an existing template can be replaced even when the
        // table is full.
        if (!m_templates.count(id) && m_templates.size() >= kTemplateLimit)
            return replyError(0x74);
        m_templates[id] = Vein(frame.begin() + 4, frame.begin() + 4 + long(VeinSize));
        saveFlash();
        return reply(0, {});
    }
    case 0x16:
        if (length != 1)
            return replyError(0x02);
        // 0xFE empties every bank, not just the selected one, and succeeds even if there was
        // nothing to delete. Deleting a single missing slot is an error and leaves the flash file
        // alone.
        if (p[0] == 0xFE) {
            m_templates.clear();
            saveFlash();
            return reply(0, {});
        }
        if (!m_templates.erase({m_bank, p[0]}))
            return replyError(0x09);
        saveFlash();
        return reply(0, {});
    case 0x13:
        if (length != 2)
            return replyError(0x02);
        // This one payload is answered without a finger; any other waits for one and is then
        // compared with slot p[1].
        if (p[0] == 0x01 && p[1] == 0xFF)
            return reply(0, {});
        break;
    case 0x28:
        return reply(0, {std::uint8_t(m_finger ? 1 : 0)});
    case 0x1A:
        // The waiting command is answered first, with error 0x10, and then the cancel itself, so
        // the service receives two frames.
        if (m_pending.code) {
            replyError(0x10);
            m_pending = Pending();
        }
        return reply(0, {});
    case 0x37: {
        if (length != 19)
            return replyError(0x02);
        if (!keyed)
            return replyError(0x30);
        // Behind the 16 key bytes follow the bank, high byte first, and the slot, which makes the
        // 19 bytes.
        const auto it = m_templates.find({(p[16] << 8) | p[17], p[18]});
        if (it == m_templates.end())
            return replyError(0x72);
        // Laid out by hand because the checksum also covers the leading bytes. 0x021D is 541, the
        // number of bytes after it: 1 + 536 + 4.
        std::vector<std::uint8_t> out(544);
        out[0] = 0;
        out[1] = 0x02;
        out[2] = 0x1D;
        out[3] = 0;
        std::memcpy(out.data() + 4, it->second.data(), VeinSize);
        const std::uint32_t sum = checksum(out.data());
        out[540] = std::uint8_t(sum >> 24);
        out[541] = std::uint8_t(sum >> 16);
        out[542] = std::uint8_t(sum >> 8);
        out[543] = std::uint8_t(sum);
        writeWire(out);
        return;
    }
    case 0x30:
        if (length != 2)
            return replyError(0x02);
        // Identification takes two steps: the first waits for a finger and sets m_seqStarted in
        // finishPending(), the second (p[1] is 1) fetches the result and clears it, so each result
        // needs a new first step. The second step compares the finger resting at that moment; if
        // it has been lifted, the answer is 0x0B.
        if (p[1] == 1 && !m_seqStarted)
            return replyError(0x37);
        if (p[1] == 1) {
            m_seqStarted = false;
            for (const auto& t : m_templates) {
                if (matchAt(t.first.first, t.first.second))
                    return reply(0, {0x00, std::uint8_t(t.first.first >> 8), std::uint8_t(t.first.first),
                                        std::uint8_t(t.first.second)});
            }
            return replyError(0x0B);
        }
        break;
    case 0x15:
    case 0x18:
        break;
    default:
        return replyError(0x01);
    }
    // What needs a finger waits for one.
    m_pending.code = code;
    // The payload is needed again when the finger comes, so the whole frame is kept. There is room
    // for one command: a new one takes the place of one still waiting.
    m_pending.frame = frame;
    m_pending.deadlineMs = nowMs() + m_options.fingerWaitMs;
}

void FvSensorSim::finishPending()
{
    if (!m_pending.code)
        return;
    // The finger is looked at before the clock, so one that arrives just as the deadline passes
    // still counts.
    if (!m_finger) {
        if (nowMs() >= m_pending.deadlineMs) {
            m_pending = Pending();
            replyError(0x06);
        }
        return;
    }
    // Copied and cleared up front, so that no way out of the switch leaves the command to be
    // answered a second time.
    const Pending job = m_pending;
    m_pending = Pending();
    const std::uint8_t* p = job.frame.data() + FvFrameHeader;
    const std::size_t length = job.frame.size() - FvFrameHeader;
    switch (job.code) {
    case 0x15: {
        // The image is taken; the template follows.
        reply(0, {0x55});
        // Byte 0 is zero, the vein fills 1 to 536, 537 to 540 stay zero and the quality closes at
        // 541.
        std::vector<std::uint8_t> payload(542, 0);
        std::memcpy(payload.data() + 1, m_vein.data(), VeinSize);
        payload[541] = std::uint8_t(m_quality);
        reply(0, payload);
        return;
    }
    case 0x30:
        reply(0, {0x55});
        m_seqStarted = true;
        reply(0, {0x01}); // no result yet: the second step gives it
        return;
    case 0x13: {
        const int slot = p[1];
        if (!m_templates.count({m_bank, slot}))
            return replyError(0x72);
        return matchAt(m_bank, slot) ? reply(0, {}) : replyError(0x0A);
    }
    case 0x18: {
        // Bank numbers start at payload byte 1, two bytes each: x, 00, 05, 01, 02 searches bank 5,
        // then 258. A single byte left at the end is ignored, and the first match in the order of
        // the list wins.
        for (std::size_t i = 1; i + 1 < length; i += 2) {
            const int bank = (p[i] << 8) | p[i + 1];
            for (const auto& t : m_templates) {
                if (t.first.first == bank && matchAt(bank, t.first.second))
                    return reply(0, {std::uint8_t(t.first.second), std::uint8_t(bank >> 8), std::uint8_t(bank),
                                        std::uint8_t(m_quality)});
            }
        }
        return replyError(0x0B);
    }
    default:
        return;
    }
}

// ---- Tests' and the control channel's side ---------------------------------

void FvSensorSim::placeFinger(const Vein& vein)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vein = vein;
        // Brought to the stored size, since matchAt() also compares lengths.
        m_vein.resize(VeinSize, 0);
        m_finger = true;
    }
    // The line falls after m_finger is set, so a service that reacts to it at once finds the
    // finger there. The lock is released by then: the file is written without holding up the
    // serving thread.
    writeLine(kLineTouch, 0);
    wake();
}

void FvSensorSim::placeUnknownFinger()
{
    placeFinger(veinOf(int(nowMs() & 0x7FFFFFFF) | 0x40000000));
}

// A command already waiting is not cancelled; it goes on until its deadline or the next finger.
void FvSensorSim::liftFinger()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finger = false;
    }
    writeLine(kLineTouch, 1);
    wake();
}

void FvSensorSim::silence(int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces what was left of an earlier count rather than adding to it, so 0 ends the silence.
    m_silent = frames;
}

void FvSensorSim::failNext(std::uint8_t code, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failCode = code;
    m_failCount = frames;
}

void FvSensorSim::setQuality(int quality)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quality = quality;
}

// Unknown names are ignored. Setting "touch" moves only the line and places no finger; control()
// therefore refuses it, and there the line follows place and lift.
void FvSensorSim::setLine(const std::string& name, int level)
{
    if (name == "busy")
        writeLine(kLineBusy, level);
    else if (name == "pass")
        writeLine(kLinePass, level);
    else if (name == "touch")
        writeLine(kLineTouch, level);
}

int FvSensorSim::frameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

bool FvSensorSim::waitFrames(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count runs from the sensor's construction and is not cleared by a reset: to wait for two
    // more frames, pass frameCount() + 2. The mutex is free during the wait, so frames can still
    // be handled.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames >= count; });
}

std::vector<std::string> FvSensorSim::frameCodes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned as a copy, which the caller can read while the serving thread goes on appending.
    return m_codes;
}

std::vector<std::vector<std::uint8_t>> FvSensorSim::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int FvSensorSim::templateCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_templates.size());
}

bool FvSensorSim::hasTemplate(int bank, int slot) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_templates.count({bank, slot}) != 0;
}

FvSensorSim::Vein FvSensorSim::templateAt(int bank, int slot) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_templates.find({bank, slot});
    // An empty vein stands for "no such template"; the place-id request relies on it.
    return it == m_templates.end() ? Vein() : it->second;
}

int FvSensorSim::led() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_led;
}

bool FvSensorSim::linked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linked;
}

bool FvSensorSim::fingerPlaced() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finger;
}

// Must be called without m_mutex, as its helpers lock it. An answer is a single line beginning
// with "ok" or "error", which is how FvSensorControl tells success from refusal.
std::string FvSensorSim::control(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "place") {
        std::string text;
        if (!(in >> text)) {
            placeUnknownFinger();
            return "ok";
        }
        Vein vein;
        // Too short a vein is refused; a longer one is cut to size below.
        if (!decodeBase64(text, &vein) || vein.size() < VeinSize)
            return "error not a vein (base64 of at least 536 bytes)";
        vein.resize(VeinSize);
        placeFinger(vein);
        return "ok";
    }
    if (word == "place-id") {
        int id = -1;
        if (!(in >> id) || id < 0)
            return "error place-id <finger id>";
        // Finger id 1234 means bank 12, slot 34.
        const Vein vein = templateAt(id / 100, id % 100);
        if (vein.empty())
            return "error no template for finger " + std::to_string(id);
        placeFinger(vein);
        return "ok";
    }
    if (word == "lift") {
        liftFinger();
        return "ok";
    }
    if (word == "silence") {
        int n = 0;
        if (!(in >> n) || n < 0)
            return "error silence <n>";
        silence(n);
        return "ok";
    }
    if (word == "fail") {
        std::string code;
        int n = 1;
        if (!(in >> code >> n) || n < 0)
            return "error fail <code hex> <n>";
        failNext(std::uint8_t(std::strtoul(code.c_str(), nullptr, 16)), n);
        return "ok";
    }
    if (word == "quality") {
        int q = 0;
        if (!(in >> q))
            return "error quality <q>";
        setQuality(q);
        return "ok";
    }
    if (word == "line") {
        std::string name;
        int level = 0;
        if (!(in >> name >> level) || (name != "busy" && name != "pass"))
            return "error line <busy|pass> <0|1>";
        setLine(name, level);
        return "ok";
    }
    if (word == "status") {
        std::ostringstream out;
        // The getters lock one by one, so the lock must not be taken around them. The templates
        // request below walks the map itself and does take it.
        out << "ok commands=" << frameCount() << " templates=" << templateCount()
            << " finger=" << (fingerPlaced() ? 1 : 0) << " led=" << led() << " linked=" << (linked() ? 1 : 0);
        return out.str();
    }
    if (word == "templates") {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out = "ok";
        for (const auto& t : m_templates)
            out += " " + std::to_string(t.first.first) + ":" + std::to_string(t.first.second);
        return out;
    }
    return "error unknown request";
}

void FvSensorSim::acceptControl()
{
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's user id: only the simulator's own user and root may send
    // requests, others are cut off before a line is read.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
        || (cred.uid != geteuid() && cred.uid != 0)) {
        ::close(fd);
        return;
    }
    // Creates the empty buffer that collects this client's unfinished line.
    m_clients[fd];
}

// Returning false makes run() close the client and forget its buffer.
bool FvSensorSim::readControl(int fd)
{
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    std::string& pending = m_clients[fd];
    pending.append(buf, std::size_t(n));
    std::size_t end;
    // One read may bring several requests, answered in order, or part of one, which waits in the
    // buffer for its newline.
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // MSG_DONTWAIT drops the answer to a client that does not read rather than stalling the
        // sensor.
        const std::string answer = control(line) + "\n";
        (void)!send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Just the unfinished rest counts here. The limit leaves ample room for a "place" request,
    // whose 536 vein bytes take 716 characters in base64.
    return pending.size() <= kMaxControlLine;
}
