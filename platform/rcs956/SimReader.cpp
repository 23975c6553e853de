/*
 * Plays a card reader at the level of its command frames. Text requests from the control channel
 * fill a queue of cards and a queue of forced results; command frames from the program use both up
 * and are answered from whatever card is at the front. The two sides run on different threads and
 * meet under one mutex, which the public entry points take and the private helpers expect to be
 * held already. Polls are also counted and traced, so that a control client can wait for a number
 * of them or look back at what was asked.
 */
#include "SimReader.h"

#include "rcs956.h"
#include "rcs956_sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <time.h>

namespace rcs956sim {
namespace {

// The first byte of a frame gives its direction. A reply starts with the second of these two
// values, then the command's code plus one: 0x4A is answered with 0x4B.
constexpr uint8_t kHostToReader = 0xD4;
constexpr uint8_t kReaderToHost = 0xD5;
constexpr uint8_t kReadRegister = 0x06;
constexpr uint8_t kRfConfiguration = 0x32;
constexpr uint8_t kListPassiveTarget = 0x4A;
constexpr uint8_t kBaudTypeA = 0x00;
constexpr uint8_t kBaudFelica212 = 0x01;
constexpr uint8_t kBaudFelica424 = 0x02;

// How long a polling command keeps the reader busy: the field is scanned for
// a while whether a card answers or not, and a program polling an empty
// field must not spin the machine's processor.
constexpr long kPollNs = 3 * 1000 * 1000;

// The monotonic clock is not moved by changes to the wall clock. 12 s and 345678901 ns give 12345.
long long monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The limits count bytes, so 8 and 8 demand exactly 16 digits. After a bad digit `out` holds the
// bytes before it; use it only on true.
bool parseHex(const std::string& text, size_t minBytes, size_t maxBytes, std::vector<uint8_t>* out)
{
    if (text.size() % 2 != 0 || text.size() < 2 * minBytes || text.size() > 2 * maxBytes)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        // strtoul takes a sign, so "+5" would pass as one whole number without the last two tests.
        // "0x" stops after the zero and fails the first.
        if (end != pair.c_str() + 2 || pair[0] == '+' || pair[0] == '-')
            return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool parseCount(const std::string& text, long long* out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The empty text needs its own test because strtoll leaves `end` on its terminating NUL. An
    // overflowing number comes back as the largest or smallest long long and falls outside the
    // range. The upper limit also keeps the value within an int and bounds what one request can
    // queue.
    if (text.empty() || *end != '\0' || v < 0 || v > 1000000)
        return false;
    *out = v;
    return true;
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 0x0f];
    }
    return s;
}

// The value of one of the reader's registers: fixed, and different for every
// address, so a frame that carries them back in the wrong order shows.
uint8_t registerValue(uint16_t address)
{
    // Only the low byte of the address counts: 0x6305 gives 0x05 ^ 0x5a = 0x5f.
    return static_cast<uint8_t>((address & 0xff) ^ 0x5a);
}

void sleepNs(long ns)
{
    timespec ts{0, ns};
    // nanosleep writes the time left back into `ts`, so an interrupted sleep goes on with the rest
    // instead of starting over. `ns` must stay below one second, as it goes into the nanosecond
    // field alone.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

SimReader::SimReader(std::set<std::string> failingSteps) : m_failingSteps(std::move(failingSteps)) {}

void SimReader::control(const std::string& line, int client,
                        std::function<void(const std::string&)> reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool deferred = false;
    const std::string answer = handle(line, client, reply, &deferred);
    if (!deferred)
        reply(answer);
}

// Must run before the client's descriptor is closed: a waiter left behind would later send its
// reply to a closed descriptor, or to a new client given the same number.
void SimReader::forgetClient(int client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_waiters.begin(); it != m_waiters.end();)
        it = it->client == client ? m_waiters.erase(it) : it + 1;
}

// Returns an empty text on success, otherwise the error reply. `at` is the index of the kind: in
// "then typea 04a1b2c3 5" it is 1, the UID is word 2 and the count, word 3, sets `polls` to 5.
std::string SimReader::parseEntry(const std::vector<std::string>& w, size_t at, FieldEntry* entry)
{
    if (at >= w.size())
        return "error felica, typea or remove expected";
    const std::string& kind = w[at];
    size_t countAt = at + 1;
    if (kind == "felica") {
        std::vector<uint8_t> idm, pmm;
        if (w.size() < at + 3 || !parseHex(w[at + 1], 8, 8, &idm) || !parseHex(w[at + 2], 8, 8, &pmm))
            return "error felica needs an IDm and a PMm of 16 hex digits";
        entry->card.kind = Card::Felica;
        std::memcpy(entry->card.idm, idm.data(), 8);
        std::memcpy(entry->card.pmm, pmm.data(), 8);
        countAt = at + 3;
    } else if (kind == "typea") {
        if (w.size() < at + 2 || !parseHex(w[at + 1], 1, 16, &entry->card.uid))
            return "error typea needs a UID of 2 to 32 hex digits";
        entry->card.kind = Card::TypeA;
        // "remove" keeps the default kind, None, and so queues an empty field; "remove 10" keeps
        // it empty for ten polls.
        countAt = at + 2;
    } else if (kind != "remove") {
        return "error unknown request " + kind;
    }
    if (countAt < w.size()) {
        long long n = 0;
        // The count must be the last word. Zero is refused because a `polls` of 0 already means an
        // entry that stays.
        if (countAt + 1 != w.size() || !parseCount(w[countAt], &n) || n == 0)
            return "error the number of polls must be a positive number";
        entry->polls = static_cast<int>(n);
    }
    return std::string();
}

std::string SimReader::handle(const std::string& line, int client,
                              const std::function<void(const std::string&)>& reply, bool* deferred)
{
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return "error empty request";
    const std::string& verb = w[0];

    if (verb == "felica" || verb == "typea" || verb == "remove") {
        FieldEntry entry;
        const std::string error = parseEntry(w, 0, &entry);
        if (!error.empty())
            return error;
        // Replaces the waiting entries as well as the front one. Parsing came first, so a
        // malformed request leaves the field as it was.
        m_field.clear();
        m_field.push_back(entry);
        return "ok";
    }
    if (verb == "then") {
        FieldEntry entry;
        const std::string error = parseEntry(w, 1, &entry);
        if (!error.empty())
            return error;
        // An empty queue means the one before has already left (its polls ran
        // out before this request came): the entry enters at once.
        if (!m_field.empty() && m_field.back().polls == 0)
            return "error what is in the field stays until replaced; give it a number of polls";
        m_field.push_back(entry);
        return "ok";
    }
    if (verb == "fail" || verb == "pass") {
        const bool fail = verb == "fail";
        const size_t countAt = fail ? 2 : 1;
        long long n = 0;
        if (w.size() != countAt + 1 || !parseCount(w[countAt], &n))
            return "error usage: fail timeout|other <count>, pass <count>";
        unsigned result = 0;
        if (fail) {
            if (w[1] == "timeout")
                result = RCS956_TIMEOUT;
            else if (w[1] == "other")
                result = RCS956_SIM_ERROR;
            else
                return "error fail timeout or fail other";
        }
        // Results are used one per command, in order, and a pass is a queued 0: "pass 2" followed
        // by "fail timeout 1" lets two commands through and fails the third. A count of 0 adds
        // nothing.
        m_results.insert(m_results.end(), static_cast<size_t>(n), result);
        return "ok";
    }
    if (verb == "polls") {
        long long n = 0;
        if (w.size() != 2 || !parseCount(w[1], &n))
            return "error usage: polls <count>";
        if (n == 0)
            return "ok " + std::to_string(m_polls);
        // The target is counted from now: with 40 polls made, "polls 5" waits for the 45th.
        // pollDone() sends the reply.
        m_waiters.push_back({client, m_polls + n, reply});
        *deferred = true;
        return std::string();
    }
    if (verb == "status") {
        return "ok polls=" + std::to_string(m_polls) + " commands=" + std::to_string(m_commands)
            + " firstpoll=" + std::to_string(m_firstPollMs) + " registers=" + hex(m_registers)
            + " rfconfig=" + hex(m_rfConfig);
    }
    if (verb == "trace") {
        std::string t;
        // Reading the trace empties it, so the next request shows only what came after.
        t.swap(m_trace);
        return t.empty() ? "ok" : "ok " + t;
    }
    return "error unknown request " + verb;
}

void SimReader::trace(char letter)
{
    // Enough for any test's look back; a reader left polling for hours keeps
    // only the latest part.
    constexpr size_t kMax = 65536;
    if (m_trace.size() >= kMax)
        m_trace.erase(0, kMax / 2);
    m_trace += letter;
}

void SimReader::pollDone(char traceLetter)
{
    trace(traceLetter);
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        // The test must be >=, not ==: a polling frame refused with EINVAL raises `m_polls`
        // without coming here, so the count can step past a target.
        if (m_polls >= it->target) {
            it->reply("ok " + std::to_string(m_polls));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
}

void SimReader::answerPoll(bool felica, bool systemCode, std::vector<uint8_t>* out)
{
    const Card none;
    // An empty queue and a queued "remove" look the same from here on. `card` may refer to the
    // front entry, so that entry must not be popped before the last use of `card`.
    const Card& card = m_field.empty() ? none : m_field.front().card;
    *out = {kReaderToHost, kListPassiveTarget + 1};
    // A card's time in the field is counted in the polls that find it, an
    // empty field's in any polls.
    const bool counts = card.kind == Card::None || (felica == (card.kind == Card::Felica));
    if (felica && card.kind == Card::Felica) {
        // The length counts itself: 1 length byte, 1 code byte, 8 of IDm and 8 of PMm make 18, and
        // the two system code bytes make 20.
        const uint8_t length = systemCode ? 20 : 18;
        out->insert(out->end(), {1, 1, length, 0x01});
        out->insert(out->end(), card.idm, card.idm + 8);
        out->insert(out->end(), card.pmm, card.pmm + 8);
        if (systemCode)
            out->insert(out->end(), {0x88, 0xb4});
    } else if (!felica && card.kind == Card::TypeA) {
        // Answer to request and select acknowledge as a card of that UID
        // size gives them: the UID size in bits 7 and 6 of the first.
        const size_t n = card.uid.size();
        // UIDs of 4, 7 and 10 bytes give 0x00, 0x40 and 0x80, so the byte sent below is 0x04, 0x44
        // or 0x84.
        const uint8_t size = n <= 4 ? 0x00 : n <= 7 ? 0x40 : 0x80;
        out->insert(out->end(), {1, 1, 0x00, static_cast<uint8_t>(size | 0x04),
                                 static_cast<uint8_t>(n <= 4 ? 0x08 : 0x00),
                                 static_cast<uint8_t>(n)});
        out->insert(out->end(), card.uid.begin(), card.uid.end());
    } else {
        // Finding no matching card is still a successful command, with a target count of 0.
        out->push_back(0);
    }
    // An entry with 2 polls left drops to 1, then to 0 and leaves, so the next poll meets its
    // successor. Entries with 0 never pass the `> 0` test and stay. Type A polls do not wear down
    // a FeliCa card's count, nor the reverse.
    if (counts && !m_field.empty() && m_field.front().polls > 0 && --m_field.front().polls == 0)
        m_field.pop_front();
}

unsigned SimReader::answer(const uint8_t* c, uint32_t length, std::vector<uint8_t>* out)
{
    if (length < 2 || c[0] != kHostToReader)
        return EINVAL;
    switch (c[1]) {
    case kReadRegister: {
        if (stepFails("regread"))
            return RCS956_SIM_ERROR;
        // After the two header bytes come addresses of two bytes, high byte first: at least one,
        // and an even length overall.
        if (length < 4 || length % 2 != 0)
            return EINVAL;
        m_registers.clear();
        for (uint32_t i = 2; i + 1 < length; i += 2)
            m_registers.push_back(registerValue(static_cast<uint16_t>(c[i] << 8 | c[i + 1])));
        *out = {kReaderToHost, kReadRegister + 1};
        out->insert(out->end(), m_registers.begin(), m_registers.end());
        return 0;
    }
    case kRfConfiguration:
        if (stepFails("rfconfig"))
            return RCS956_SIM_ERROR;
        if (length < 3)
            return EINVAL;
        // Keeps the whole frame, header bytes included, for "status" to show.
        m_rfConfig.assign(c, c + length);
        *out = {kReaderToHost, kRfConfiguration + 1};
        return 0;
    case kListPassiveTarget: {
        if (length < 4 || c[2] < 1 || c[2] > 2)
            return EINVAL;
        if (c[3] == kBaudTypeA) {
            answerPoll(false, false, out);
            pollDone('A');
            return 0;
        }
        // The length test also guards the read of `c[7]`, which selects whether the answer carries
        // the system code.
        if ((c[3] == kBaudFelica212 || c[3] == kBaudFelica424) && length >= 9) {
            answerPoll(true, c[7] == 0x01, out);
            pollDone('F');
            return 0;
        }
        return EINVAL;
    }
    default:
        return EINVAL;
    }
}

unsigned SimReader::execute(const uint8_t* command, uint32_t length, uint32_t capacity,
                            uint8_t* reply, uint32_t* replyLength)
{
    // Judged from the raw frame, so a poll that is malformed or made to fail is still counted and
    // still takes its time.
    const bool poll = length >= 2 && command[0] == kHostToReader && command[1] == kListPassiveTarget;
    unsigned result = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_commands;
        if (poll) {
            ++m_polls;
            if (m_firstPollMs < 0)
                m_firstPollMs = monotonicMs();
        }
        if (!m_results.empty()) {
            result = m_results.front();
            m_results.pop_front();
        }
        // A forced failure skips answer(), so it does not use up any of the front card's polls.
        if (result != 0) {
            if (poll)
                pollDone('x');
        } else {
            std::vector<uint8_t> out;
            result = answer(command, length, &out);
            // Checked once the answer is built: a reply that does not fit leaves the caller's
            // buffer untouched, but the poll has already counted against the card.
            if (result == 0 && out.size() > capacity)
                result = EMSGSIZE;
            if (result == 0) {
                std::memcpy(reply, out.data(), out.size());
                *replyLength = static_cast<uint32_t>(out.size());
            }
        }
    }
    // Sleeps after the lock is released, so control requests are served meanwhile.
    if (poll)
        sleepNs(kPollNs);
    // Set last, since the sleep may itself change errno. On success errno is not set here.
    if (result != 0)
        errno = result == RCS956_TIMEOUT ? ETIMEDOUT : result == RCS956_SIM_ERROR ? EIO : int(result);
    return result;
}

void SimReader::rfOff()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The bar separates the polls made before the field was switched off from those after it, as
    // in "AF|AF".
    trace('|');
}

}  // namespace rcs956sim
