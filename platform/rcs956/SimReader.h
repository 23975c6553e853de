#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rcs956sim {

// The simulated reader: what is in its field, which commands are to fail,
// and the answers to the frames a program sends (rcs956_sim.h). The control
// channel and the program's calls come from different threads.
class SimReader
{
public:
    // The start-up steps named in HX_RCS956_FAIL (rcs956_sim.h).
    explicit SimReader(std::set<std::string> failingSteps = {});

    bool stepFails(const std::string& step) const { return m_failingSteps.count(step) != 0; }

    // One control request. `reply` receives the reply line, at once or, for
    // "polls", from the thread whose command completes the count; it is
    // called with the reader's lock held and must not call back into it.
    // `client` names the requester so that forgetClient() can drop its
    // deferred replies.
    void control(const std::string& line, int client, std::function<void(const std::string&)> reply);
    void forgetClient(int client);

    // One command frame; 0, RCS956_TIMEOUT or another error number (errno
    // is set to match).
    unsigned execute(const uint8_t* command, uint32_t length, uint32_t capacity, uint8_t* reply,
                     uint32_t* replyLength);
    void rfOff();

private:
    struct Card {
        enum Kind { None, Felica, TypeA } kind = None;
        uint8_t idm[8] = {};
        uint8_t pmm[8] = {};
        std::vector<uint8_t> uid;
    };
    struct FieldEntry {
        Card card;
        int polls = 0;  // answered polls left; 0 stays until replaced
    };
    struct Waiter {
        int client;
        long long target;
        std::function<void(const std::string&)> reply;
    };

    std::string handle(const std::string& line, int client,
                       const std::function<void(const std::string&)>& reply, bool* deferred);
    std::string parseEntry(const std::vector<std::string>& words, size_t at, FieldEntry* entry);
    unsigned answer(const uint8_t* command, uint32_t length, std::vector<uint8_t>* out);
    void answerPoll(bool felica, bool systemCode, std::vector<uint8_t>* out);
    void pollDone(char traceLetter);
    void trace(char letter);

    const std::set<std::string> m_failingSteps;
    std::mutex m_mutex;
    std::deque<FieldEntry> m_field;       // the front one is in the field
    std::deque<unsigned> m_results;       // queued results of the next commands
    std::vector<Waiter> m_waiters;
    long long m_polls = 0;
    long long m_commands = 0;
    long long m_firstPollMs = -1;
    std::vector<uint8_t> m_registers;
    std::vector<uint8_t> m_rfConfig;
    std::string m_trace;
};

}  // namespace rcs956sim
