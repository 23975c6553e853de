#pragma once

#include "FvCipher.h"
#include "FvFrame.h"
#include "FvLinkKey.h"
#include "FvTimings.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The serial link to the finger vein sensor: the port (57600 baud, 8 data
// bits, odd parity, 1 stop bit, raw), framed and (after the link set-up)
// enciphered transfers, and the serial worker thread that carries out one
// sensor command at a time for the calling threads.
//
// Hand-over: a caller puts a command (put_command) and polls for the reply
// (fv_get_response), or does both in one (cmd_resp). The command and the
// latest reply have buffers of their own, and a command waits until the
// worker has finished the one before it: a command on the wire is never
// replaced, and a reply can never be taken for the next command.
class FvLink
{
public:
    static constexpr std::size_t ExchangeSize = FvFrameMax;

    explicit FvLink(const FvTimings& timings);
    ~FvLink();
    FvLink(const FvLink&) = delete;
    FvLink& operator=(const FvLink&) = delete;

    // Opens the port at `path` (a platform path, already below the root)
    // with the link's settings. False, with the port closed, on failure.
    bool openPort(const std::string& path);
    void closePort();
    int fd() const { return m_fd; }

    // Each serial wait's bound from now on.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Encrypted mode; the key also goes into the flash and template commands.
    bool setLinkKey(const std::uint8_t key[FvLinkKeySize]);
    void setEncrypted(bool on) { m_encrypted = on; }
    bool encrypted() const { return m_encrypted; }
    const std::uint8_t* linkKey() const { return m_linkKey; }

    // Framed transfers on the port itself (start-up, and the worker).
    int fv_send(const std::uint8_t* frame, int length);
    int fv_recv(std::uint8_t* out, int capacity);
    void fv_purge_pending_data();

    // Starts the serial worker; false when the thread could not start.
    bool startWorker();
    bool workerRunning() const { return m_thread.joinable(); }
    // Ends the worker (after its current transfer) and closes the port.
    void fv_term();

    int fv_active() const { return m_fd >= 0 ? 1 : 0; }
    int fv_ready();

    // Hands one command to the worker. False when the link is closed, the
    // frame does not fit, or the worker did not finish its previous command
    // within a serial wait.
    bool put_command(const std::uint8_t* frame, int length);
    // The latest reply not yet taken: its length (copied to out), 0 when
    // none has come, -1 when it is longer than capacity (it is gone then).
    int fv_get_response(std::uint8_t* out, int capacity);
    // put_command, then polls for the reply; 0 when none came in time.
    int cmd_resp(const std::uint8_t* frame, int length, std::uint8_t* out, int capacity);
    // One frame exchanged while no other command runs: through the worker
    // once it runs, on the port itself before. The reply's length, or -1.
    int direct(const std::uint8_t* frame, int length, std::uint8_t* out, int capacity);

    // The reply is the 4-byte interim notice 00 00 01 55.
    static int fv_capture_finished(int length, const std::uint8_t* reply);

    const FvTimings& timings() const { return m_timings; }

private:
    int fv_write(const std::uint8_t* data, int size);
    int fv_read(std::uint8_t* out, int size);
    int fv_read_decrypt(std::uint8_t out[16]);
    void fv_thread();

    const FvTimings m_timings;
    int m_fd = -1;
    int m_timeoutMs;
    bool m_encrypted = false;
    std::uint8_t m_linkKey[FvLinkKeySize] = {};
    FvCipher m_cipher;

    // Hand-over fields, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake; // a command (or the end) for the worker
    std::condition_variable m_idleCond; // the worker finished a command
    bool m_running = false;
    bool m_pending = false;
    bool m_idle = true;
    std::uint8_t m_command[ExchangeSize] = {};
    int m_commandLength = 0;
    std::uint8_t m_reply[ExchangeSize] = {};
    int m_replyLength = 0;
    std::thread m_thread;
};

// Trace of a transfer on standard output: "n=%d, " and up to 16 bytes.
void fvDump(const char* prefix, const std::uint8_t* data, int size);
