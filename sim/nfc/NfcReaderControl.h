#pragma once

// A client of the simulated card reader's control channel (the reader
// library's rcs956_sim.h): puts cards into the reader's field, takes them out,
// makes reader commands fail and waits for the reader's polls. Tests and the
// card tool hx_nfccard use it.

#include <map>
#include <string>

class NfcReaderControl
{
public:
    NfcReaderControl() = default;
    ~NfcReaderControl();
    NfcReaderControl(const NfcReaderControl&) = delete;
    NfcReaderControl& operator=(const NfcReaderControl&) = delete;

    // The channel of a reader opened on `port` (default "/dev/ttyS0") below
    // the platform root `root` (empty on the terminal).
    static std::string channelPath(const std::string& root, const std::string& port = "/dev/ttyS0");

    // Connects to the channel at `path`; the reader opens it when the
    // program using it starts, so this retries until `timeoutMs` has passed.
    bool connectTo(const std::string& path, int timeoutMs = 10000);
    bool connected() const { return m_fd >= 0; }
    void close();

    // One request line; true when the reader answered "ok". The reply's text
    // after "ok " (or the whole reply otherwise) goes to `reply`.
    bool request(const std::string& line, std::string* reply = nullptr, int timeoutMs = 10000);

    // What enters the field in place of what was there. `polls` 0: it stays
    // until replaced; otherwise it makes way for what then() queued (an empty
    // field when nothing was) after that many polls: polls that find it for a
    // card, any polls for the empty field.
    bool presentFelica(const std::string& idm, const std::string& pmm, int polls = 0);
    bool presentTypeA(const std::string& uid, int polls = 0);
    bool remove(int polls = 0);
    // Queues what comes next, e.g. then("felica <IDm> <PMm>").
    bool then(const std::string& entry);

    // The next `count` reader commands fail with a time-out or another error,
    // or succeed, after what is already queued.
    bool failTimeout(int count);
    bool failOther(int count);
    bool pass(int count);

    // Waits until `count` more polling commands have reached the reader.
    bool waitPolls(int count, int timeoutMs = 10000);

    // The reader's counters (polls, commands, firstpoll, registers, rfconfig);
    // empty when the reader did not answer.
    std::map<std::string, std::string> status();
    // The polls since the last trace: F FeliCa, A Type A, x failed, | field off.
    std::string trace();

private:
    int m_fd = -1;
    std::string m_pending;
};
