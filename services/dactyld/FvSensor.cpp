/*
 * Turns sensor operations into command frames (a code, a two-byte big-endian length, a payload),
 * passes them to FvLink and judges the replies, in which a first byte of 0 means success. fv_init
 * comes first: it resets and identifies the sensor, sets up the encrypted link and finally starts
 * the worker. Some operations then wait for their result through waitReply or cmd_resp; others,
 * such as fv_identify and fv_verify, only hand over the command, and the caller polls the link and
 * passes the reply to the matching result method. The model and version found at start-up decide
 * which frames are sent, and m_led remembers the last static light pattern.
 */
#include "FvSensor.h"

#define FV_MODULE "fvcmd"
#include "FvErrorText.h"
#include "FvLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

constexpr int kErrorTextSize = 256;

void sleepMs(int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The length is tested first, so a buffer left unfilled by a failed transfer (0 or -1) is never
// looked at.
bool okReply(int length, const std::uint8_t* reply)
{
    return length > 2 && reply[0] == 0;
}

std::string errorText(int length, const std::uint8_t* reply)
{
    char text[kErrorTextSize];
    fv_get_error_string(text, sizeof text, length, reply);
    return text;
}

} // namespace

FvSensor::FvSensor(const FvTimings& timings)
    : m_link(timings)
{
}

// The upper 16 bits are the bank and the lower 16 the slot: 0x00020005 gives bank 2, slot 5. The
// shift is done unsigned so that a negative id doesn't yield a negative bank. -1 stands for no id
// and maps to bank 65534, slot 0.
void FvSensor::from_fvid(int fvid, int* bank, int* slot)
{
    if (fvid == -1) {
        FV_LOG("from_fvid: NO_FVID");
        *bank = 65534;
        *slot = 0;
        return;
    }
    *bank = int(unsigned(fvid) >> 16);
    *slot = fvid & 0xFFFF;
}

// ---- Start-up --------------------------------------------------------------

void FvSensor::hardware_reset()
{
    FV_LOG("Resetting device.");
    FvGpio::gpio_write("0");
    // The reset line is held at 0 for the pulse time; the second pause lets the sensor start up
    // before anything is sent to it.
    sleepMs(m_link.timings().resetPulseMs);
    FvGpio::gpio_write("1");
    sleepMs(m_link.timings().resetSettleMs);
}

// Talks on the port directly, so it may only run before the worker starts. out needs room for 20
// bytes: at most 19 characters and the terminator.
int FvSensor::fv_device_info(int which, char* out)
{
    m_link.fv_purge_pending_data();
    const std::uint8_t frame[] = {0x14, 0x00, 0x01, std::uint8_t(which)};
    std::uint8_t reply[256];
    int n = -1;
    // The exact comparison with 4 holds only in the clear; an encrypted fv_send would return 16
    // for this frame.
    if (m_link.fv_send(frame, 4) == 4)
        n = m_link.fv_recv(reply, sizeof reply);
    if (okReply(n, reply)) {
        // Takes the smaller of the length the sensor claims and the payload actually received, so
        // the text never runs past the reply.
        const int length = std::min((reply[1] << 8) | reply[2], n - 3);
        FV_LOG("FV: code=%d, len=%d, '%.*s'", which, length, length, reinterpret_cast<const char*>(reply + 3));
        const int copied = std::min(length, 19);
        std::memcpy(out, reply + 3, size_t(copied));
        out[copied] = 0;
        return 1;
    }
    FV_LOG("fv=%p, buf[0]=%02X", static_cast<void*>(this), n > 0 ? reply[0] : 0xFF);
    return 0;
}

// Returns the port's descriptor, or -1. The order is fixed: reset, version, key exchange, flash
// and subtemplate set-up, worker. Everything before the last step uses the port directly, which
// would clash with a running worker.
int FvSensor::fv_init(const std::string& portPath)
{
    FV_LOG("fv_init start");
    m_type = TypeH1EA;
    m_major = m_minor = 0;
    std::memset(m_version, 0, sizeof m_version);
    std::memset(m_serial, 0, sizeof m_serial);
    m_subTemplate = false;
    m_led = 0;
    // A repeated start must speak in the clear again, because the key exchange has yet to take
    // place after the reset.
    m_link.setEncrypted(false);

    if (!m_link.openPort(portPath))
        return -1;
    m_link.setTimeout(m_link.timings().startupTimeoutMs);

    if (!m_gpio.setup()) {
        FV_LOG("Can't setup gpio.");
        return -1;
    }
    FV_LOG("gpio set up.");

    hardware_reset();
    m_link.setEncrypted(false);
    std::uint8_t drain[256];
    // Takes whatever the sensor sends after its reset. The result is ignored, as silence is
    // acceptable here and costs one start-up timeout.
    m_link.fv_recv(drain, sizeof drain);
    m_gpio.readInputs();

    if (!fv_device_info(0, m_version)) {
        FV_LOG("No device.");
        m_link.closePort();
        return -1;
    }
    m_type = TypeH1EA;
    m_subTemplate = false;
    // Unlike the version, the serial number is optional: on failure m_serial stays empty and
    // start-up goes on.
    fv_device_info(1, m_serial);

    // For "H1EAX/ver/01/05" this match stops at the X and the second pattern gives 1 and 5, enough
    // for subtemplates, which need a major above 0 and a minor above 4.
    if (std::sscanf(m_version, "H1EA/ver/%d/%d", &m_major, &m_minor) == 2) {
        m_type = TypeH1EA;
    } else {
        m_type = TypeH1EAX;
        if (std::sscanf(m_version, "H1EAX/ver/%d/%d", &m_major, &m_minor) != 2) {
            FV_LOG("Can't get version. Assumes H1EAX/ver/01/00.");
            m_major = 1;
            m_minor = 0;
        }
        if (m_major > 0 && m_minor > 4) {
            FV_LOG("Subtemplate enable %02d/%02d", m_major, m_minor);
            m_subTemplate = true;
        }
    }

    m_link.setTimeout(m_link.timings().timeoutMs);

    // Link set-up: the set-up bytes go in the clear, the answer comes back
    // enciphered under the key both ends derive from them.
    std::vector<std::uint8_t> setup(3 + FvSetupSize);
    // 0x1F with length 0x0200, that is 512 payload bytes.
    setup[0] = 0x1F;
    setup[1] = 0x02;
    setup[2] = 0x00;
    fvSetupBytes(setup.data() + 3);
    std::uint8_t key[FvLinkKeySize];
    fvDeriveLinkKey(setup.data() + 3, key);
    m_link.setLinkKey(key);
    m_link.fv_purge_pending_data();
    const int sent = m_link.fv_send(setup.data(), int(setup.size()));
    bool linked = false;
    if (sent >= int(setup.size())) {
        // Must come after the set-up frame is out, which would otherwise be enciphered, and before
        // the answer is read, which already is.
        m_link.setEncrypted(true);
        std::uint8_t answer[515];
        const int n = m_link.fv_recv(answer, sizeof answer);
        // Success means status 0 and also a zero length, so an answer deciphered with the wrong
        // key is very unlikely to pass.
        linked = n >= 3 && answer[0] == 0 && answer[1] == 0 && answer[2] == 0;
    }
    if (!linked) {
        FV_LOG("Failed to initialize Camellia.");
        m_link.closePort();
        return -1;
    }

    std::uint8_t area[8];
    // A failed status check leads to clearing the flash, a good one to restoring the templates
    // from it. Errors in either are only logged and don't stop the start-up.
    if (fv_flash_status(area) != 0) {
        FV_LOG("H1EA_FlashRom_chk error.");
        FV_LOG(fv_flash_clear(area) != 0 ? "H1EAX_FlashRom_init error." : "H1EAX_FlashRom_init OK.");
    } else {
        FV_LOG("H1EA_FlashRom_chk OK.");
        FV_LOG(fv_tmpl_restore(area) != 0 ? "H1EAX_Template_restore error." : "H1EAX_Template_restore OK.");
    }

    if (m_subTemplate) {
        const std::uint8_t frame[] = {0x3A, 0x00, 0x01, 0x01};
        std::uint8_t reply[256];
        m_link.fv_purge_pending_data();
        // The link is encrypted by now, so success returns 16 rather than 4; only a smaller value
        // is an error.
        if (m_link.fv_send(frame, 4) < 4) {
            FV_LOG("fv_send Error");
        } else {
            const int n = m_link.fv_recv(reply, sizeof reply);
            if (n <= 0)
                FV_LOG("fv_recv Error");
            else if (okReply(n, reply))
                FV_LOG("Subtemplate set OK!");
            else
                FV_LOG("error code = %x", n > 3 ? reply[3] : 0);
        }
    } else {
        FV_LOG("Subtemplate no-set %d/%02d/%02d", m_type, m_major, m_minor);
    }

    m_link.setTimeout(m_link.timings().timeoutMs);
    // Last step, since from here on the port belongs to the worker and commands must go through
    // the hand-over.
    if (!m_link.startWorker()) {
        m_link.closePort();
        return -1;
    }
    return m_link.fd();
}

// ---- Waiting operations ----------------------------------------------------

int FvSensor::waitReply(std::uint8_t* out, int capacity, int* polls)
{
    const FvTimings& t = m_link.timings();
    for (int i = 1; i <= t.polls; ++i) {
        sleepMs(t.pollMs);
        const int n = m_link.fv_get_response(out, capacity);
        if (n == 0 || (n > 0 && FvLink::fv_capture_finished(n, out)))
            continue;
        if (polls)
            *polls = i;
        return n;
    }
    return 0;
}

// Waits for its own reply, so the next reply a caller sees belongs to the command it sends
// afterwards.
bool FvSensor::H1EA_set_bank(int bank)
{
    const std::uint8_t frame[] = {0x1C, 0x00, 0x02, std::uint8_t(bank >> 8), std::uint8_t(bank)};
    std::uint8_t reply[256];
    const int n = m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    if (n <= 0) {
        FV_LOG("Unknown error.");
        return false;
    }
    if (okReply(n, reply))
        return true;
    FV_LOG("Error %02X.", n > 3 ? reply[3] : 0);
    return false;
}

// Only hands the frame over; the caller must wait for the reply. The length field 0x021D is 541,
// the 544 bytes less the header. The bank isn't in the frame, so H1EA_set_bank has to come first.
bool FvSensor::H1EA_put_data(const std::uint8_t* data, int bank, int slot)
{
    (void)bank;
    std::uint8_t frame[544];
    frame[0] = 0x12;
    frame[1] = 0x02;
    frame[2] = 0x1D;
    frame[3] = std::uint8_t(slot);
    std::memcpy(frame + 4, data, TemplateSize);
    // The checksum XORs the 135 big-endian words of bytes 0 to 539, header and slot included, so
    // it must be computed after those are filled in. XORing it with the same words gives 0.
    std::uint32_t sum = 0;
    for (int i = 0; i < 540; i += 4)
        sum ^= (std::uint32_t(frame[i]) << 24) | (std::uint32_t(frame[i + 1]) << 16)
            | (std::uint32_t(frame[i + 2]) << 8) | frame[i + 3];
    frame[540] = std::uint8_t(sum >> 24);
    frame[541] = std::uint8_t(sum >> 16);
    frame[542] = std::uint8_t(sum >> 8);
    frame[543] = std::uint8_t(sum);
    return m_link.put_command(frame, sizeof frame);
}

// data is both input and output: it holds the template on entry, and the success reply or an error
// text on return. It must have room for at least 256 bytes whatever the outcome.
int FvSensor::fv_send_data(int fvid, std::uint8_t* data)
{
    int bank, slot;
    from_fvid(fvid, &bank, &slot);
    // A failed bank select ends the write here: its frame was never sent,
    // so no reply can come to wait for.
    if (!H1EA_set_bank(bank) || !H1EA_put_data(data, bank, slot)) {
        std::memset(data, 0, kErrorTextSize);
        return -1;
    }
    std::uint8_t reply[256];
    const int n = waitReply(reply, sizeof reply);
    // The template is already in the frame, so its buffer can be reused. Zeroing it also
    // terminates the error text, of which at most 255 characters are copied.
    std::memset(data, 0, kErrorTextSize);
    if (n == 0) {
        FV_LOG("timeout.");
        return -1;
    }
    if (okReply(n, reply)) {
        std::memcpy(data, reply, size_t(n));
        return 0;
    }
    const std::string text = errorText(n, reply);
    FV_LOG("Error %s.", text.c_str());
    std::strncpy(reinterpret_cast<char*>(data), text.c_str(), kErrorTextSize - 1);
    return -1;
}

// out needs 256 bytes, which are zeroed first; it stays zeroed when the bank select, the hand-over
// or the wait fails.
int FvSensor::fv_delete_template(int fvid, std::uint8_t* out)
{
    int bank, slot;
    from_fvid(fvid, &bank, &slot);
    std::memset(out, 0, kErrorTextSize);
    if (!H1EA_set_bank(bank))
        return -1;
    const std::uint8_t frame[] = {0x16, 0x00, 0x01, std::uint8_t(slot)};
    if (!m_link.put_command(frame, sizeof frame))
        return -1;
    std::uint8_t reply[256];
    const int n = waitReply(reply, sizeof reply);
    if (n == 0) {
        FV_LOG("timeout.");
        return -1;
    }
    // A template that is not there (error 09) is as good as deleted.
    if (okReply(n, reply) || fv_error_check(n, reply, 0x09)) {
        std::memcpy(out, reply, size_t(n));
        return 0;
    }
    const std::string text = errorText(n, reply);
    FV_LOG("Error %s.", text.c_str());
    std::strncpy(reinterpret_cast<char*>(out), text.c_str(), kErrorTextSize - 1);
    return -1;
}

// A finished enrolment has at least 544 bytes and a payload of 541 or more. The quality is an
// extra byte at the end, reported as 0 when the reply is exactly 544 long.
int FvSensor::fv_enroll_finished(int length, const std::uint8_t* reply, int* quality)
{
    if (length < 544 || reply[0] != 0 || ((reply[1] << 8) | reply[2]) < 541)
        return 0;
    *quality = length == 544 ? 0 : reply[544];
    return 1;
}

// Sends no id, and returns no sign of whether the command was accepted. Only the H1EAX frame
// carries an option, with 0x03 standing in for a negative one.
void FvSensor::fv_enroll(int fvid, int option)
{
    (void)fvid;
    if (m_type == TypeH1EA) {
        const std::uint8_t frame[] = {0x15, 0x00, 0x00};
        m_link.put_command(frame, sizeof frame);
    } else if (m_type == TypeH1EAX) {
        const std::uint8_t frame[] = {0x15, 0x00, 0x01, std::uint8_t(option >= 0 ? option : 0x03)};
        m_link.put_command(frame, sizeof frame);
    }
}

// Returns the quality, 0 or more, with the template in out, or -1. The template starts at byte 4,
// after the header and one further byte.
int FvSensor::fv_enroll_template(int fvid, int option, std::uint8_t* out)
{
    fv_enroll(fvid, option);
    std::uint8_t reply[560];
    const int n = waitReply(reply, sizeof reply);
    if (n == 0) {
        FV_LOG("timeout.");
        return -1;
    }
    int quality = 0;
    if (n > 0 && fv_enroll_finished(n, reply, &quality)) {
        if (n > 544)
            FV_LOG("H1EAX quality=%d", quality);
        std::memcpy(out, reply + 4, TemplateSize);
        return quality;
    }
    FV_LOG("Error %s.", errorText(n, reply).c_str());
    return -1;
}

// On success returns the number of polls the reply took, which is at least 1, and not a length; -1
// on failure. The payload is 19 bytes: the 16-byte link key, the bank in two bytes and the slot in
// one.
int FvSensor::fv_read_template(int fvid, std::uint8_t* out)
{
    int bank, slot;
    from_fvid(fvid, &bank, &slot);
    std::uint8_t frame[22];
    frame[0] = 0x37;
    frame[1] = 0x00;
    frame[2] = 0x13;
    std::memcpy(frame + 3, m_link.linkKey(), FvLinkKeySize);
    frame[19] = std::uint8_t(bank >> 8);
    frame[20] = std::uint8_t(bank);
    frame[21] = std::uint8_t(slot);
    std::string bytes;
    char part[4];
    for (std::uint8_t b : frame) {
        std::snprintf(part, sizeof part, "%02x ", b);
        bytes += part;
    }
    std::fprintf(stdout, "%s\n", bytes.c_str());
    if (!m_link.put_command(frame, sizeof frame))
        return -1;
    std::uint8_t reply[560];
    int polls = 0;
    const int n = waitReply(reply, sizeof reply, &polls);
    if (n == 0) {
        FV_LOG("timeout.");
        return -1;
    }
    if (n >= 544 && reply[0] == 0 && ((reply[1] << 8) | reply[2]) > 540) {
        std::memcpy(out, reply + 4, TemplateSize);
        return polls;
    }
    FV_LOG("Error %s.", errorText(n, reply).c_str());
    return -1;
}

// ---- Operations judged by the caller ---------------------------------------

void FvSensor::H1EA_option_bit_bug()
{
    if (m_type != TypeH1EA)
        return;
    const std::uint8_t frame[] = {0x13, 0x00, 0x02, 0x01, 0xFF};
    std::uint8_t reply[100];
    // Waits for the reply and discards it, so that it can't be taken for the answer to the next
    // command.
    m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
}

// With no banks given, sends the general 0x13 command instead of the bank list. It only starts the
// identification; the reply goes to fv_identify_result. Nothing is reported when the link is
// closed or n is too large.
void FvSensor::fv_identify(int n, const int* banks, int option)
{
    if (!m_link.fv_active())
        return;
    if (n > fv_max_templates()) {
        FV_LOG("Too many args %d.", n);
        return;
    }
    if (n < 1) {
        const std::uint8_t frame[] = {0x13, 0x00, 0x02, 0x01, 0xFF};
        m_link.put_command(frame, sizeof frame);
        return;
    }
    std::uint8_t opt = std::uint8_t(option >= 0 ? option : 0x10);
    // The bit is added to a caller's option as well as to the default, so the default 0x10 becomes
    // 0x30 on an H1EAX.
    if (m_type == TypeH1EAX)
        opt |= 0x20;
    // One option byte and two bytes per bank: 3 banks give length 7 and a frame of 10 bytes.
    const int length = 2 * n + 1;
    std::vector<std::uint8_t> frame(size_t(2 * n + 4));
    frame[0] = 0x18;
    frame[1] = std::uint8_t(length >> 8);
    frame[2] = std::uint8_t(length);
    frame[3] = opt;
    for (int i = 0; i < n; ++i) {
        frame[size_t(4 + 2 * i)] = std::uint8_t(banks[i] >> 8);
        frame[size_t(5 + 2 * i)] = std::uint8_t(banks[i]);
    }
    m_link.put_command(frame.data(), int(frame.size()));
}

// A reply of 00 00 03 05 00 02 means slot 5 in bank 2. Success needs the six bytes up to the bank.
// On an H1EA it also exchanges a command, so it must be called without a reply still outstanding
// and may take some time.
int FvSensor::fv_identify_result(int length, const std::uint8_t* reply, int* quality)
{
    if (length <= 5 || reply[0] != 0)
        return -1;
    const int bank = (reply[4] << 8) | reply[5];
    const int slot = reply[3];
    *quality = length > 6 ? reply[6] : 0;
    FV_LOG("gid=%d, tid=%d, quality=%d", bank, slot, *quality);
    H1EA_option_bit_bug();
    return to_fvid(bank, slot);
}

// True only says that the command was handed over; the outcome comes later through
// fv_verify_result. The bank select before it waits for its own reply.
bool FvSensor::fv_verify(int fvid, int option)
{
    int bank, slot;
    from_fvid(fvid, &bank, &slot);
    if (!H1EA_set_bank(bank))
        return false;
    const std::uint8_t frame[] = {0x13, 0x00, 0x02, std::uint8_t(option < 0 ? 0x11 : option), std::uint8_t(slot)};
    return m_link.put_command(frame, sizeof frame);
}

int FvSensor::fv_verify_result(int length, const std::uint8_t* reply, int* quality)
{
    if (!okReply(length, reply)) {
        FV_LOG("Error.");
        return -1;
    }
    *quality = 0;
    FV_LOG("quality=%d", *quality);
    H1EA_option_bit_bug();
    return 0;
}

void FvSensor::fv_seq_command(int step)
{
    const std::uint8_t frame[] = {0x30, 0x00, 0x02, 0x01, std::uint8_t(step)};
    m_link.put_command(frame, sizeof frame);
}

// Both the status byte and the first payload byte must be 0. Here the bank comes first, in bytes 4
// and 5, and the slot follows in byte 6, unlike in fv_identify_result.
int FvSensor::fv_seq_result(int length, const std::uint8_t* reply)
{
    if (length <= 6 || reply[0] != 0 || reply[3] != 0)
        return -1;
    return to_fvid((reply[4] << 8) | reply[5], reply[6]);
}

// ---- Commands answered in an 8-byte area -----------------------------------

int FvSensor::areaCommand(const std::uint8_t* frame, int length, std::uint8_t area[8])
{
    std::uint8_t reply[256];
    std::memset(area, 0, 8);
    const int n = m_link.cmd_resp(frame, length, reply, sizeof reply);
    if (n > 0)
        std::memcpy(area, reply, size_t(std::min(n, 8)));
    return n > 0 ? n : 0;
}

int FvSensor::fv_beep_ctrl(std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x10, 0x00, 0x03, area[0], area[1], area[2]};
    return areaCommand(frame, sizeof frame, area);
}

// The caller supplies the length field too, in area[0] and area[1].
int FvSensor::fv_led_ctrl(std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x11, area[0], area[1], area[2], area[3], area[4], area[5], area[6]};
    const int n = areaCommand(frame, sizeof frame, area);
    // These lights bypass H1EA_led_static, so the remembered pattern is reset and the next
    // non-zero pattern is sent in any case.
    m_led = 0;
    return n;
}

int FvSensor::fv_touch_chk(std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x28, 0x00, 0x01, 0x00};
    const int n = areaCommand(frame, sizeof frame, area);
    // Judging area instead of the whole reply is enough, since its 8 bytes include the status and
    // the error code. Without a reply it is all zeros and the logged code is 0.
    if (!okReply(n, area))
        FV_LOG("error code = %x", area[3]);
    return n;
}

int FvSensor::fv_pd_clr(std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x1B, 0x00, 0x00};
    const int n = areaCommand(frame, sizeof frame, area);
    if (!okReply(n, area))
        FV_LOG("error code = %x", area[3]);
    return n;
}

// A reset by command over the link, in contrast to hardware_reset, which pulses the reset line.
int FvSensor::fv_hw_reset(std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x17, 0x00, 0x00};
    const int n = areaCommand(frame, sizeof frame, area);
    if (!okReply(n, area))
        FV_LOG("error code = %x", area[3]);
    return n;
}

// The same command as H1EA_set_bank, but the caller gets the raw reply in area to judge.
int FvSensor::fv_bank_change(int bank, std::uint8_t area[8])
{
    const std::uint8_t frame[] = {0x1C, 0x00, 0x02, std::uint8_t(bank >> 8), std::uint8_t(bank)};
    const int n = areaCommand(frame, sizeof frame, area);
    if (!okReply(n, area))
        FV_LOG("error");
    return n;
}

// ---- Flash and template transfers ------------------------------------------

int FvSensor::flashCommand(std::uint8_t code, bool withKey, int capacity, int copied, std::uint8_t area[8],
    bool initStyle)
{
    std::uint8_t frame[19] = {code, 0x00, 0x00};
    int length = 3;
    if (withKey) {
        frame[2] = 0x10;
        std::memcpy(frame + 3, m_link.linkKey(), FvLinkKeySize);
        length = 19;
    }
    std::uint8_t reply[FvLink::ExchangeSize];
    std::memset(area, 0, 8);
    const int n = m_link.direct(frame, length, reply, capacity);
    // Recorded before the reply is judged, so an error reply leaves its length here too, and only
    // a failed exchange leaves 0.
    m_lastDirectLength = n > 0 ? n : 0;
    if (n <= 0)
        return -1;
    std::memcpy(area, reply, size_t(std::min(n, copied)));
    const bool ok = initStyle ? (n >= 3 && reply[0] == 0 && reply[1] == 0 && reply[2] == 0) : okReply(n, reply);
    if (!ok) {
        FV_LOG("error code = %x", n > 3 ? reply[3] : 0);
        return -1;
    }
    return 0;
}

int FvSensor::fv_tmpl_restore(std::uint8_t area[8])
{
    return flashCommand(0x33, true, 19, 4, area, true);
}

int FvSensor::fv_tmpl_backup(std::uint8_t area[8])
{
    return flashCommand(0x34, true, 19, 8, area, true);
}

int FvSensor::fv_flash_clear(std::uint8_t area[8])
{
    return flashCommand(0x35, false, 4, 4, area, true);
}

int FvSensor::fv_flash_status(std::uint8_t area[8])
{
    return flashCommand(0x36, true, 19, 8, area, false);
}

// ---- Other operations ------------------------------------------------------

void FvSensor::fv_beep_ok()
{
    const std::uint8_t frame[] = {0x10, 0x00, 0x03, 0x02, 0x00, 0x01};
    std::uint8_t reply[256];
    m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
}

void FvSensor::fv_beep_ng()
{
    const std::uint8_t frame[] = {0x10, 0x00, 0x03, 0x02, 0x00, 0x02};
    std::uint8_t reply[256];
    m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
}

// Bits 1 and 2 of the pattern are two separate lights. All off and all on take one command;
// otherwise only the lights that differ are sent, so going from 2 to 1 sends light 1 on and light
// 2 off.
void FvSensor::H1EA_led_static(int pattern)
{
    if (!m_link.fv_active() || pattern == m_led)
        return;
    std::uint8_t reply[256];
    if (pattern == 0) {
        const std::uint8_t frame[] = {0x11, 0x00, 0x02, 0x03, 0x00};
        m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    } else if (pattern == 3) {
        const std::uint8_t frame[] = {0x11, 0x00, 0x02, 0x03, 0x01};
        m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    } else {
        for (int bit : {1, 2}) {
            if ((pattern & bit) == (m_led & bit))
                continue;
            const std::uint8_t frame[] = {0x11, 0x00, 0x02, std::uint8_t(bit), std::uint8_t((pattern & bit) ? 1 : 0)};
            m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
        }
    }
    // Remembered without looking at the replies; the same pattern isn't sent again until another
    // value is stored.
    m_led = pattern;
}

void FvSensor::H1EA_led_blink(int colour)
{
    // Static lights go off first, so the blinking colour isn't mixed with one still lit.
    H1EA_led_static(0);
    const std::uint8_t frame[] = {0x11, 0x00, 0x05, std::uint8_t(colour), 0x03, 0x32, 0x32, 0x02};
    std::uint8_t reply[256];
    m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    m_led = 0;
}

// Uses the 0x16 command of fv_delete_template, with 0xFE in place of a slot and without selecting
// a bank.
int FvSensor::fv_clear_templates()
{
    const std::uint8_t frame[] = {0x16, 0x00, 0x01, 0xFE};
    std::uint8_t reply[256];
    const int n = m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    if (!okReply(n, reply)) {
        FV_LOG("error");
        return -1;
    }
    return 0;
}

// Waits in put_command until the worker has finished its current command, then returns without
// collecting the reply.
void FvSensor::fv_cancel()
{
    const std::uint8_t frame[] = {0x1A, 0x00, 0x00};
    m_link.put_command(frame, sizeof frame);
}

int FvSensor::fv_security_level(int level)
{
    if (!m_link.fv_active()) {
        FV_LOG("security:Error fd.");
        return -1;
    }
    if (m_type != TypeH1EA && m_type != TypeH1EAX)
        return -1;
    // The sensor's scale runs the other way: level 2 is sent as 3, and level 5 as 0.
    const std::uint8_t value = std::uint8_t(5 - level);
    const std::uint8_t frame[] = {0x20, 0x00, 0x01, value};
    std::uint8_t reply[256];
    const int n = m_link.cmd_resp(frame, sizeof frame, reply, sizeof reply);
    if (okReply(n, reply)) {
        FV_LOG("security:OK [%x]", value);
        return 0;
    }
    FV_LOG("security:Error [%d]", n > 3 ? reply[3] : 0);
    return -1;
}

int FvSensor::fv_take_vein()
{
    if (m_link.fv_active())
        return 0;
    FV_LOG("take vein:Error fd.\n");
    return -1;
}

// Returns 1 only for an error reply that carries this very code; only the low byte of code is
// compared.
int FvSensor::fv_error_check(int length, const std::uint8_t* reply, int code)
{
    return fvIsErrorReply(length, reply) && reply[3] == std::uint8_t(code & 0xFF) ? 1 : 0;
}
