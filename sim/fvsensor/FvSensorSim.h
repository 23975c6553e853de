#pragma once

#include "FvCipher.h"
#include "FvFrame.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A finger vein sensor on a pseudo-terminal: it speaks the sensor's frames
// (version and serial queries, the link set-up and then enciphered frames),
// keeps templates in banks, captures the finger that lies on it, identifies
// it 1:1 or 1:N against the stored templates, switches its LEDs and drives
// its touch, busy and pass driver lines (the sysfs value files below the
// root). Tests and the simulated terminal place and lift fingers and inject
// errors and silence, directly or through its control channel: a local
// socket (owner-only) at <root>/sim/fvsensor.sock taking one line a request:
//
//   place [<base64 vein>]   a finger (no vein: one the sensor never saw)
//   place-id <finger id>    the finger whose template is stored at bank
//                           id / 100, slot id % 100
//   lift                    the finger goes
//   silence <n>             the next n frames get no answer
//   fail <code hex> <n>     the next n frames get an error reply
//   quality <q>             capture quality reported from now on
//   line <busy|pass> <0|1>  an input line's level
//   status                  "ok commands=.. templates=.. finger=.. led=.. linked=.."
//   templates               "ok bank:slot ..."
//
// Replies are "ok ..." or "error <reason>".
class FvSensorSim
{
public:
    static constexpr std::size_t VeinSize = 536;
    using Vein = std::vector<std::uint8_t>;

    struct Options {
        std::string root; // the platform root; the port is <root>/dev/ttySC1
        std::string version = "H1EAX/ver/01/05";
        std::string serial = "SIMFV0001";
        int fingerWaitMs = 5000; // a capture or identification waits this long for a finger
        int quality = 3;
        bool answerVersion = true; // false: a port with no sensor behind it
        bool control = true; // serve the control channel
        // Where the templates survive the sensor's own end, as in a real
        // sensor's flash; empty: kept in memory only.
        std::string flashFile;
    };

    explicit FvSensorSim(Options options);
    ~FvSensorSim();
    FvSensorSim(const FvSensorSim&) = delete;
    FvSensorSim& operator=(const FvSensorSim&) = delete;

    // Opens the pseudo-terminal, links the port to it, sets the input lines
    // (no finger) and starts serving. False with the reason in error().
    bool start();
    void stop();
    const std::string& error() const { return m_error; }

    static std::string portPath(const std::string& root);
    static std::string controlPath(const std::string& root);
    static std::string linePath(const std::string& root, int line);

    // A vein pattern made from a seed, for tests and the simulated terminal.
    static Vein veinOf(int seed);

    void placeFinger(const Vein& vein);
    void placeUnknownFinger();
    void liftFinger();
    void silence(int frames);
    void failNext(std::uint8_t code, int frames);
    void setQuality(int quality);
    void setLine(const std::string& name, int level);

    // What the sensor has seen and holds.
    int frameCount() const;
    bool waitFrames(int count, int timeoutMs) const;
    // Codes of the frames received, in order ("14", "1F", "12", ...).
    std::vector<std::string> frameCodes() const;
    // The frames received, whole and deciphered, in order.
    std::vector<std::vector<std::uint8_t>> frames() const;
    int templateCount() const;
    bool hasTemplate(int bank, int slot) const;
    Vein templateAt(int bank, int slot) const;
    int led() const; // bit 0 red, bit 1 green
    bool linked() const;
    bool fingerPlaced() const;

    // One control request line and its reply (the channel's handling).
    std::string control(const std::string& line);

private:
    struct Pending {
        std::uint8_t code = 0; // 0: none
        std::vector<std::uint8_t> frame;
        long long deadlineMs = 0;
    };

    void run();
    void readPort();
    void handleFrame(const std::vector<std::uint8_t>& frame);
    void finishPending();
    void reply(std::uint8_t status, const std::vector<std::uint8_t>& payload);
    void replyError(std::uint8_t code);
    void writeWire(const std::vector<std::uint8_t>& frame);
    void writeLine(int line, int level);
    void resetLineSpeed();
    void loadFlash();
    void saveFlash() const;
    bool matchAt(int bank, int slot) const;
    void acceptControl();
    bool readControl(int fd);
    void wake();

    Options m_options;
    std::string m_error;
    int m_master = -1;
    int m_slave = -1;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_notify = -1; // the reset line's watch
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::map<int, std::string> m_clients;

    // The sensor's state, under m_mutex (the serving thread and callers).
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    FvFrameDecoder m_decoder;
    FvCipher m_cipher;
    std::array<std::uint8_t, 16> m_keyBytes{};
    bool m_linked = false;
    std::map<std::pair<int, int>, Vein> m_templates;
    int m_bank = 0;
    bool m_finger = false;
    Vein m_vein;
    int m_silent = 0;
    int m_failCount = 0;
    std::uint8_t m_failCode = 0;
    int m_quality;
    int m_led = 0;
    int m_frames = 0;
    std::vector<std::string> m_codes;
    std::vector<std::vector<std::uint8_t>> m_received;
    bool m_seqStarted = false;
    Pending m_pending;
};
