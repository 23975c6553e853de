// Dactyld's command table: one handler per request command code, each
// carrying the request out on the sensor and filling the same record as the
// reply. The request thread calls them through execute(), one at a time,
// holding the sensor's semaphore.
#include "Dactyld.h"

#define FV_MODULE "srv"
#include "FvErrorText.h"
#include "FvLog.h"

#include <algorithm>
#include <cstring>

namespace
{

// Also the size of the delete reply in cmd_del_data_func, which is copied into buf whole, so it
// must stay within FvBufSize.
constexpr int kErrorTextSize = 256;
// Counts that fill buf: 270 big-endian 16-bit banks, 135 int32 banks.
constexpr int kMaxBanks16 = int(FvBufSize / 2);
constexpr int kMaxBanks32 = int(FvBufSize / 4);

// buf as unsigned bytes: where char is signed, a byte of 0x80 or more would widen to a negative
// number and spoil the bank numbers built in cmd_verify_bank_func.
std::uint8_t* bytes(FvMessage& m)
{
    return reinterpret_cast<std::uint8_t*>(m.buf);
}

// A reply length a raw command was given, within buf.
int bufLength(int stat)
{
    // The length comes from the client's stat, so it is clamped before a parser uses it: -5
    // becomes 0, 600 becomes 540.
    return stat < 0 ? 0 : (stat > int(FvBufSize) ? int(FvBufSize) : stat);
}

// The whole of buf cleared, then `length` bytes of data at its start.
void copyToBuf(FvMessage& m, const std::uint8_t* data, int length)
{
    // Clearing first leaves nothing of the request behind a short reply. A zero or negative length
    // gives an empty buf; the caller must keep length within FvBufSize.
    std::memset(m.buf, 0, FvBufSize);
    if (length > 0)
        std::memcpy(m.buf, data, std::size_t(length));
}

} // namespace

// The index is the command code, so the order is part of the protocol and entry 0 only keeps the
// codes aligned. A new command needs its entry at its code's place and a larger CommandCount; a
// missing entry at the end would be a null pointer.
const Dactyld::Handler Dactyld::cmd_exec_func[Dactyld::CommandCount] = {
    &Dactyld::cmd_none, // 0: never reached from the queue
    &Dactyld::cmd_buzzer_func,
    &Dactyld::cmd_led_red_func,
    &Dactyld::cmd_led_grn_func,
    &Dactyld::cmd_led_org_func,
    &Dactyld::cmd_senddata_func,
    &Dactyld::cmd_recvdata_func,
    &Dactyld::cmd_del_data_func,
    &Dactyld::cmd_confirm_func,
    &Dactyld::cmd_verify_func,
    &Dactyld::cmd_verify_bank_func, // 10
    &Dactyld::cmd_cancel_func,
    &Dactyld::cmd_sec_level_func,
    &Dactyld::cmd_info_func,
    &Dactyld::cmd_touch_func,
    &Dactyld::cmd_pd_clr_func,
    &Dactyld::cmd_hw_reset_func,
    &Dactyld::cmd_bank_chg_func,
    &Dactyld::cmd_tmpl_restore_func,
    &Dactyld::cmd_tmpl_backup_func,
    &Dactyld::cmd_flash_clr_func, // 20
    &Dactyld::cmd_flash_stat_func,
    &Dactyld::cmd_tmpl_read_func,
    &Dactyld::cmd_tmpl_stat_func,
    &Dactyld::cmd_fv_active,
    &Dactyld::cmd_fv_ready,
    &Dactyld::cmd_fv_get_response,
    &Dactyld::cmd_fv_capture_finished,
    &Dactyld::cmd_fv_error_check,
    &Dactyld::cmd_fv_get_error_string,
    &Dactyld::cmd_fv_identify, // 30
    &Dactyld::cmd_fv_identify_result,
    &Dactyld::cmd_fv_verify,
    &Dactyld::cmd_fv_verify_result,
    &Dactyld::cmd_fv_seq_command,
    &Dactyld::cmd_fv_seq_result,
    &Dactyld::cmd_fv_enroll,
    &Dactyld::cmd_fv_enroll_finished,
    &Dactyld::cmd_get_fv_mode,
    &Dactyld::cmd_get_fv_type,
    &Dactyld::cmd_get_fv_security, // 40
};

bool Dactyld::execute(FvMessage& m)
{
    // The range is tested before the table is indexed. True means only that a handler ran; whether
    // the sensor succeeded is told by res.
    if (m.cmd < 1 || m.cmd >= CommandCount)
        return false;
    (this->*cmd_exec_func[m.cmd])(m);
    return true;
}

// ---- Replies -----------------------------------------------------------------

void Dactyld::replyDefaults(FvMessage& m)
{
    // This overwrites stat, bank and mem, which are also request parameters, so a handler that
    // needs them copies them first. The GPIO status comes from the levels last stored, not from a
    // new read of the lines.
    m.stat = m_sensor.gpio().fv_get_gpio();
    m.bank = -1;
    m.mem = -1;
}

void Dactyld::plainReply(FvMessage& m, int res)
{
    // The caller's res argument is worked out before this body runs, so it may still be computed
    // from the request's stat, bank and buf.
    replyDefaults(m);
    m.res = res;
    zeroBuf(m);
}

void Dactyld::zeroBuf(FvMessage& m)
{
    std::memset(m.buf, 0, FvTemplateSize);
}

void Dactyld::setErrorText(FvMessage& m, const char* text)
{
    // Clearing first removes the request's data from behind the text.
    zeroBuf(m);
    fvSetText(&m, 0, text, FvErrorTextMax);
}

void Dactyld::setUnknownError(FvMessage& m, int res)
{
    // stat, bank and mem are left as the caller set them.
    m.res = res;
    setErrorText(m, FvUnknownErrorText);
}

void Dactyld::setReplyErrorText(FvMessage& m, int length, const std::uint8_t* reply)
{
    // A zero or negative length is allowed here: it gives the unknown error text without reading
    // reply.
    char text[kErrorTextSize];
    fv_get_error_string(text, sizeof text, length, reply);
    setErrorText(m, text);
}

// The status byte of an 8-byte area reply as res; with no reply at all the
// command failed (res 1, the unknown error), never success.
void Dactyld::areaReply(FvMessage& m, int length, const std::uint8_t area[8], int payloadCopy)
{
    if (length <= 0) {
        setUnknownError(m, 1);
        return;
    }
    m.res = area[0];
    // Success needs status 0 and at least the three header bytes. The payload starts at byte 3, so
    // a reply of 4 bytes has 1 available even if payloadCopy is 3, and one longer than 8 is
    // limited to the 5 that fit in area.
    if (length > 2 && area[0] == 0) {
        zeroBuf(m);
        const int available = std::min(length, 8) - 3;
        for (int i = 0; i < payloadCopy && i < available; ++i)
            m.buf[i] = char(area[3 + i]);
    } else {
        setReplyErrorText(m, std::min(length, 8), area);
    }
}

void Dactyld::areaCommand(FvMessage& m, AreaOperation op, int payloadCopy)
{
    replyDefaults(m);
    std::uint8_t area[8];
    // area is not initialised, which is harmless only because areaReply ignores it when the length
    // is zero or negative.
    const int n = (m_sensor.*op)(area);
    areaReply(m, n, area, payloadCopy);
}

void Dactyld::flashCommand(FvMessage& m, AreaOperation op)
{
    std::uint8_t area[8];
    // Unlike the operations run by areaCommand, these return 0 for success and not a length, so
    // the reply's length is fetched separately from lastDirectLength().
    const int result = (m_sensor.*op)(area);
    replyDefaults(m);
    const int length = m_sensor.lastDirectLength();
    if (result == 0) {
        m.res = 0;
        zeroBuf(m);
        return;
    }
    // A failure is never reported as res 0, even when no reply came.
    m.res = length > 0 && area[0] != 0 ? area[0] : 1;
    setReplyErrorText(m, std::min(length, 8), area);
}

void Dactyld::templateReply(FvMessage& m, int res, const std::uint8_t* tmpl)
{
    // A result of zero or more goes out as res, so it can carry a quality. tmpl must then hold
    // FvTemplateSize bytes; for a negative res it is not read and may be unset.
    if (res >= 0) {
        m.res = res;
        copyToBuf(m, tmpl, int(FvTemplateSize));
    } else {
        setUnknownError(m, -1);
    }
}

void Dactyld::idReply(FvMessage& m, int id)
{
    // The id was already decoded by the caller, so stat and bank may be overwritten now. For a
    // negative id bank and mem stay -1; buf goes back as received either way.
    replyDefaults(m);
    if (id >= 0) {
        m.res = 0;
        FvSensor::from_fvid(id, &m.bank, &m.mem);
    } else {
        m.res = 1;
    }
}

// ---- Commands ----------------------------------------------------------------

void Dactyld::cmd_none(FvMessage&)
{
}

void Dactyld::cmd_buzzer_func(FvMessage& m)
{
    // stat selects the sound and must be saved before replyDefaults puts the GPIO status there.
    const int mode = m.stat;
    replyDefaults(m);
    m.res = 0;
    if (mode == 0) {
        m_sensor.fv_beep_ok();
    } else if (mode == 2) {
        // Mode 2 takes three control bytes from buf and zeroes the other five. The same array then
        // holds the sensor's answer, and areaReply turns its status into res; the other modes
        // report res 0.
        std::uint8_t area[8] = {bytes(m)[0], bytes(m)[1], bytes(m)[2]};
        const int n = m_sensor.fv_beep_ctrl(area);
        areaReply(m, n, area, 0);
    } else {
        m_sensor.fv_beep_ng();
    }
}

void Dactyld::ledCommand(FvMessage& m, int colour)
{
    const int mode = m.stat;
    replyDefaults(m);
    m.res = 0;
    // Red, green and orange (any other colour code) lit steadily or flashing.
    using Led = void (FvSensor::*)();
    // Both tables must keep the order red, green, orange, because one index serves them both.
    static const Led steady[]
        = {&FvSensor::fv_led_red_on, &FvSensor::fv_led_green_on, &FvSensor::fv_led_orange_on};
    static const Led flashing[] = {
        &FvSensor::fv_led_red_flash, &FvSensor::fv_led_green_flash, &FvSensor::fv_led_orange_flash};
    const int led = colour == 1 ? 0 : (colour == 2 ? 1 : 2);
    switch (mode) {
    case 1:
        (m_sensor.*steady[led])();
        break;
    case 2:
        (m_sensor.*flashing[led])();
        break;
    case 3: {
        // Mode 3 ignores the colour: seven control bytes come from buf and the eighth is forced to
        // 0. area is then read as the reply.
        std::uint8_t area[8];
        std::memcpy(area, m.buf, 7);
        area[7] = 0;
        const int n = m_sensor.fv_led_ctrl(area);
        areaReply(m, n, area, 0);
        break;
    }
    // Mode 0 and unknown modes turn the LED off, whatever the colour.
    default:
        m_sensor.fv_led_off();
        break;
    }
}

void Dactyld::cmd_led_red_func(FvMessage& m)
{
    ledCommand(m, 1);
}

void Dactyld::cmd_led_grn_func(FvMessage& m)
{
    ledCommand(m, 2);
}

void Dactyld::cmd_led_org_func(FvMessage& m)
{
    ledCommand(m, 3);
}

void Dactyld::cmd_senddata_func(FvMessage& m)
{
    // replyDefaults is not used here, since bank and mem still name the template and go back as
    // received.
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t data[FvBufSize];
    std::memcpy(data, m.buf, FvBufSize);
    if (m_sensor.fv_send_data(FvSensor::to_fvid(m.bank, m.mem), data) == 0) {
        m.res = 0;
        zeroBuf(m);
    } else {
        setUnknownError(m, -1);
    }
}

void Dactyld::cmd_recvdata_func(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t out[FvSensor::TemplateSize];
    // The quality goes out in res on success; each negative result becomes -1 with the unknown
    // error text.
    const int quality = m_sensor.fv_enroll_template(FvSensor::to_fvid(m.bank, m.mem), -1, out);
    templateReply(m, quality >= 0 ? quality : -1, out);
}

void Dactyld::cmd_del_data_func(FvMessage& m)
{
    const int mode = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    // Only mode 0 deletes the one template named by bank and mem; any other value clears them all.
    // Both successes return early, so the failures share the last line.
    if (mode == 0) {
        std::uint8_t out[kErrorTextSize];
        if (m_sensor.fv_delete_template(FvSensor::to_fvid(m.bank, m.mem), out) == 0) {
            m.res = 0;
            zeroBuf(m);
            std::memcpy(m.buf, out, sizeof out);
            return;
        }
    } else if (m_sensor.fv_clear_templates() == 0) {
        m.res = 0;
        zeroBuf(m);
        return;
    }
    setUnknownError(m, -1);
}

void Dactyld::cmd_confirm_func(FvMessage& m)
{
    const int step = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    m_sensor.fv_seq_command(step);
    std::uint8_t reply[FvLink::ExchangeSize];
    // The wait is limited to FvBufSize although reply has its own size, so that copyToBuf can take
    // the whole reply.
    const int n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1; // bank, mem and buf as received
        return;
    }
    // A negative n is caught before reply is looked at, and setReplyErrorText turns it into the
    // unknown error text.
    if (n < 0 || fvIsErrorReply(n, reply) || reply[0] != 0) {
        m.res = 1;
        setReplyErrorText(m, n, reply);
        return;
    }
    // A good reply without an id is still res 0: the client tells "next step" from a match by bank
    // and mem being -1.
    const int id = FvSensor::fv_seq_result(n, reply);
    m.res = 0;
    copyToBuf(m, reply, n);
    if (id >= 0) {
        FvSensor::from_fvid(id, &m.bank, &m.mem);
    } else {
        // The sensor wants the next step.
        m.bank = -1;
        m.mem = -1;
    }
}

void Dactyld::cmd_verify_func(FvMessage& m)
{
    const int option = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    int n = 0;
    std::uint8_t reply[FvLink::ExchangeSize];
    // If the command is refused, n stays 0 and the request ends like a timeout, with bank, mem and
    // buf as received.
    if (m_sensor.fv_verify(FvSensor::to_fvid(m.bank, m.mem), option))
        n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1;
        return;
    }
    int quality = 0;
    // A match is reported with bank and mem 0, not with the template that was asked for. The
    // quality is needed for the call but is not passed on.
    if (n > 0 && m_sensor.fv_verify_result(n, reply, &quality) == 0) {
        m.res = 0;
        m.bank = 0;
        m.mem = 0;
        copyToBuf(m, reply, n);
        return;
    }
    m.res = 1;
    setReplyErrorText(m, n, reply);
}

void Dactyld::cmd_verify_bank_func(FvMessage& m)
{
    const int count = m.bank;
    m.stat = m_sensor.gpio().fv_get_gpio();
    if (count > kMaxBanks16) {
        // More banks than buf can list: nothing sensible to send.
        setUnknownError(m, 1);
        return;
    }
    int banks[kMaxBanks16];
    // Banks arrive as big-endian 16-bit numbers: the bytes 01 02 give 258.
    for (int i = 0; i < count; ++i)
        banks[i] = (bytes(m)[2 * i] << 8) | bytes(m)[2 * i + 1];
    m_sensor.fv_identify(count, banks, 0);
    std::uint8_t reply[FvLink::ExchangeSize];
    const int n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1;
        return;
    }
    int quality = 0;
    // A failed wait and a reply without a match both become -1 and share the error path below.
    const int id = n > 0 ? m_sensor.fv_identify_result(n, reply, &quality) : -1;
    if (id >= 0) {
        m.res = 0;
        FvSensor::from_fvid(id, &m.bank, &m.mem);
        copyToBuf(m, reply, n);
        return;
    }
    m.res = 1;
    setReplyErrorText(m, n, reply);
}

void Dactyld::cmd_cancel_func(FvMessage& m)
{
    // The reply is res 0 whatever the cancel does, as its outcome is not looked at.
    plainReply(m, 0);
    m_sensor.fv_cancel();
}

void Dactyld::cmd_sec_level_func(FvMessage& m)
{
    const int level = m.stat;
    replyDefaults(m);
    // Any failure is reduced to res 1; buf goes back as received.
    m.res = m_sensor.fv_security_level(level) == 0 ? 0 : 1;
}

void Dactyld::cmd_info_func(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    // One clear from the start to the end of the serial slot covers both texts as long as the
    // serial is the later one.
    std::memset(m.buf, 0, FvSerialOffset + FvVersionTextMax);
    fvSetText(&m, FvVersionOffset, m_sensor.fv_get_version(), FvVersionTextMax);
    fvSetText(&m, FvSerialOffset, m_sensor.fv_get_serial(), FvVersionTextMax);
}

void Dactyld::cmd_touch_func(FvMessage& m)
{
    // The last argument is the number of payload bytes copied into buf on success: 1 here, none
    // for cmd_pd_clr_func, 3 for cmd_hw_reset_func.
    areaCommand(m, &FvSensor::fv_touch_chk, 1);
}

void Dactyld::cmd_pd_clr_func(FvMessage& m)
{
    areaCommand(m, &FvSensor::fv_pd_clr, 0);
}

void Dactyld::cmd_hw_reset_func(FvMessage& m)
{
    areaCommand(m, &FvSensor::fv_hw_reset, 3);
}

void Dactyld::cmd_bank_chg_func(FvMessage& m)
{
    // The operation needs the bank, so areaCommand cannot run it; bank is saved before the
    // defaults make it -1.
    const int bank = m.bank;
    replyDefaults(m);
    std::uint8_t area[8];
    const int n = m_sensor.fv_bank_change(bank, area);
    areaReply(m, n, area, 0);
}

void Dactyld::cmd_tmpl_restore_func(FvMessage& m)
{
    flashCommand(m, &FvSensor::fv_tmpl_restore);
}

void Dactyld::cmd_tmpl_backup_func(FvMessage& m)
{
    flashCommand(m, &FvSensor::fv_tmpl_backup);
}

void Dactyld::cmd_flash_clr_func(FvMessage& m)
{
    flashCommand(m, &FvSensor::fv_flash_clear);
}

void Dactyld::cmd_flash_stat_func(FvMessage& m)
{
    // As with the other flash commands, success is res 0 with an empty buf; the reply bytes are
    // not passed on.
    flashCommand(m, &FvSensor::fv_flash_status);
}

void Dactyld::cmd_tmpl_read_func(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t out[FvSensor::TemplateSize];
    // Unlike cmd_recvdata_func, res is only 0 or -1 here, whatever value the read returned.
    const bool read = m_sensor.fv_read_template(FvSensor::to_fvid(m.bank, m.mem), out) >= 0;
    templateReply(m, read ? 0 : -1, out);
}

void Dactyld::cmd_tmpl_stat_func(FvMessage& m)
{
    plainReply(m, 0);
}

void Dactyld::cmd_fv_active(FvMessage& m)
{
    plainReply(m, m_sensor.link().fv_active());
}

void Dactyld::cmd_fv_ready(FvMessage& m)
{
    plainReply(m, m_sensor.link().fv_ready());
}

void Dactyld::cmd_fv_get_response(FvMessage& m)
{
    replyDefaults(m);
    std::uint8_t reply[FvBufSize];
    const int n = m_sensor.link().fv_get_response(reply, int(sizeof reply));
    // res is the number of bytes received. The commands that examine a raw reply expect that
    // length in stat, with the bytes in buf.
    m.res = n;
    copyToBuf(m, reply, n);
}

void Dactyld::cmd_fv_capture_finished(FvMessage& m)
{
    // The arguments are evaluated before plainReply overwrites stat and clears buf, the very
    // fields they read.
    plainReply(m, FvLink::fv_capture_finished(bufLength(m.stat), bytes(m)));
}

void Dactyld::cmd_fv_error_check(FvMessage& m)
{
    plainReply(m, FvSensor::fv_error_check(bufLength(m.stat), bytes(m), m.bank));
}

void Dactyld::cmd_fv_get_error_string(FvMessage& m)
{
    char text[kErrorTextSize];
    // The text is built in a local array first, because stat and buf are its input and the reply
    // replaces both.
    fv_get_error_string(text, sizeof text, bufLength(m.stat), bytes(m));
    replyDefaults(m);
    m.res = 0;
    setErrorText(m, text);
}

void Dactyld::cmd_fv_identify(FvMessage& m)
{
    const int count = m.bank;
    replyDefaults(m);
    // The check also keeps a negative count from becoming a huge copy size. Banks are native
    // 32-bit ints here, not the 16-bit pairs of cmd_verify_bank_func.
    if (count < 0 || count > kMaxBanks32) {
        m.res = 1;
        return;
    }
    int banks[kMaxBanks32];
    std::memcpy(banks, m.buf, size_t(count) * sizeof(int));
    m_sensor.fv_identify(count, banks, -1);
    // This only says the command was issued: no reply is waited for, and the client collects it
    // with later requests.
    m.res = 0;
}

void Dactyld::cmd_fv_identify_result(FvMessage& m)
{
    int quality = 0;
    idReply(m, m_sensor.fv_identify_result(bufLength(m.stat), bytes(m), &quality));
}

void Dactyld::cmd_fv_verify(FvMessage& m)
{
    // The id must be formed before plainReply sets bank and mem to -1.
    const int fvid = FvSensor::to_fvid(m.bank, m.mem);
    plainReply(m, 0);
    m_sensor.fv_verify(fvid, 0x11);
}

void Dactyld::cmd_fv_verify_result(FvMessage& m)
{
    int quality = 0;
    const int r = m_sensor.fv_verify_result(bufLength(m.stat), bytes(m), &quality);
    replyDefaults(m);
    // On a match stat is 0 in place of the GPIO status; otherwise the defaults stay, with res 1.
    if (r == 0) {
        m.res = 0;
        m.bank = 0;
        m.mem = 0;
        m.stat = 0;
    } else {
        m.res = 1;
    }
}

void Dactyld::cmd_fv_seq_command(FvMessage& m)
{
    const int step = m.stat;
    plainReply(m, 0);
    m_sensor.fv_seq_command(step);
}

void Dactyld::cmd_fv_seq_result(FvMessage& m)
{
    idReply(m, FvSensor::fv_seq_result(bufLength(m.stat), bytes(m)));
}

void Dactyld::cmd_fv_enroll(FvMessage& m)
{
    const int option = m.stat;
    plainReply(m, 0);
    m_sensor.fv_enroll(-1, option);
}

void Dactyld::cmd_fv_enroll_finished(FvMessage& m)
{
    int quality = 0;
    const int done = FvSensor::fv_enroll_finished(bufLength(m.stat), bytes(m), &quality);
    replyDefaults(m);
    m.res = 0;
    m.bank = 0;
    // res is 0 either way, and mem tells whether enrolment is done: a finished one with quality 3
    // gives mem 1 and stat 3, an unfinished one gives 0 in both.
    m.mem = done ? 1 : 0;
    m.stat = done ? quality : 0;
}

// The sensor's fixed properties, in stat.

void Dactyld::cmd_get_fv_mode(FvMessage& m)
{
    plainReply(m, 0);
    // stat is set after plainReply, which would otherwise replace it with the GPIO status; the
    // next two handlers keep the same order.
    m.stat = FvSensor::get_fv_mode();
}

void Dactyld::cmd_get_fv_type(FvMessage& m)
{
    plainReply(m, 0);
    m.stat = FvSensor::get_fv_type();
}

void Dactyld::cmd_get_fv_security(FvMessage& m)
{
    plainReply(m, 0);
    m.stat = FvSensor::get_fv_security();
}
