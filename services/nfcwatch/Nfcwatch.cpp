/*
 * Brings the reader up over its serial port and then polls it in an endless loop. Each pass sends
 * polling commands, hands the replies in m_reply to the latch functions, and sends a message when
 * the latch reports two agreeing reads. The latch lives across passes, so it decides which card
 * kind is polled next and keeps a resting card from being sent twice. Failed polling commands add
 * to one counter that any successful one clears; when it passes its limit the loop ends in the
 * power-off.
 */
#include "Nfcwatch.h"

#include "CardMessage.h"
#include "CommandRunner.h"
#include "HxRoot.h"
#include "IccardMessage.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace {

// Reads the reader's registers A01B to A022.
const uint8_t in_rf_reg_read_command[] = {0xD4, 0x06, 0xA0, 0x1B, 0xA0, 0x1C, 0xA0, 0x1D, 0xA0,
                                          0x1E, 0xA0, 0x1F, 0xA0, 0x20, 0xA0, 0x21, 0xA0, 0x22};
// Header of the RF configuration; the register values and the rest of the
// reply buffer follow it.
const uint8_t in_rf_config_command[] = {0xD4, 0x32, 0x0B};
// One FeliCa card, system code FFFF, request code 01, time slot 00.
const uint8_t in_felica_polling_command[] = {0xD4, 0x4A, 0x01, 0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00};
// One Type A card.
const uint8_t in_typeA_polling_command[] = {0xD4, 0x4A, 0x01, 0x00};

const char kStatusFile[] = "/tmp/iccard.status";
const char kStartFile[] = "/var/log/iccard_start";
const char kPowerOff[] = "/HVX/bin/hvx_force_power_off";
// Its exit code is the number of connections already waiting at the card socket.
const char kSocketCountScript[] = "/HVX/app/Service/iccard_socket_count.sh";

// Everything the service prints reaches its log at once.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

// The system logger gets the text as one argument, never through a shell.
void systemLog(const char* text)
{
    CommandRunner::run(QStringLiteral("logger"), {QString::fromUtf8(text)}, Nfcwatch::LoggerWaitMs);
}

void sleepMs(long ms)
{
    // 1500 ms becomes 1 s and 500000000 ns, as the nanosecond field must stay below one second.
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    // When a signal interrupts the sleep, nanosleep leaves the remaining time in ts, so the loop
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string hex(const uint8_t* bytes, size_t n)
{
    std::string s;
    char pair[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        s += pair;
    }
    return s;
}

// A Type A UID as it is shown: padded to 8 bytes, longer ones whole.
std::string uidHex(const CardLatch& latch, int slot)
{
    const size_t n = latch.extra[slot][0] > 8 ? latch.extra[slot][0] : 8;
    return hex(latch.id[slot], n < CardLatch::SlotBytes ? n : CardLatch::SlotBytes);
}

// A card's number as the service's log shows it: its last four digits only.
std::string shownId(const std::string& hexId)
{
    return CardMessage::maskedNumber(hexId);
}

// The C calls take a pointer into the returned array, so a caller that needs the path beyond one
// expression must keep the array.
QByteArray rooted(const std::string& path)
{
    return QFile::encodeName(hxPath(QString::fromStdString(path)));
}

}  // namespace

Nfcwatch::Nfcwatch(const NfcwatchSettings& settings)
    : m_settings(settings), g_drv_func(&rcs956_uart_basic_func)
{
}

// The latch and the error count are cleared before the reader is touched. A failed start-up
// returns before the wait for the application, so no card is polled on a reader that was not
// configured.
int Nfcwatch::polling_rcs956()
{
    s_card.reset();
    s_error_cnt = 0;
    say("\n<< %s >> \n\n", "Polling Service for RC-S956 --- ver 1.0");
    if (!startUp())
        return -1;
    waitForApplication();
    for (;;) {
        if (pollPass())
            return powerOff();
        // A card loses its power with the field, so one that stays on the reader starts afresh and
        // can answer the next pass. The results are not looked at: only failed polling commands
        // count towards the power-off.
        rcs956_rf_off(&m_device, m_settings.s_timeout);
        rcs956_rf_on(&m_device, m_settings.s_timeout);
    }
}

// The order matters: the port is opened before its speed is set, and the reader is reset and
// identified before its RF registers are read and written back. The first failing step is printed,
// logged and ends the start-up.
bool Nfcwatch::startUp()
{
    const unsigned timeout = m_settings.s_timeout;
    const char* port = m_settings.s_port_name.c_str();
    unsigned rc = g_drv_func->open(&m_device, rooted(m_settings.s_port_name).constData());
    if (rc != 0) {
        say("Cannot open the device(%s) (Error=%u)\n", port, rc);
        systemLog("RCS956 オープン失敗");
        return false;
    }
    // The driver table may leave this entry null, as it may initialize_device below; the step is
    // then skipped.
    if (g_drv_func->set_speed) {
        rc = g_drv_func->set_speed(&m_device, m_settings.s_speed);
        if (rc != 0) {
            say("Cannot set speed(%u) (Error=%u)\n", m_settings.s_speed, rc);
            systemLog("RCS956 ボーレート変更失敗");
            return false;
        }
    }
    if (m_settings.s_wait > 0) {
        say("\n<<< Initialize wait %d >>>\n", m_settings.s_wait);
        sleepMs(m_settings.s_wait);
    }
    if (g_drv_func->initialize_device) {
        rc = g_drv_func->initialize_device(&m_device, timeout);
        if (rc != 0) {
            say("Cannot initialize the device(%s) (Error=%u)\n", port, rc);
            systemLog("RCS956 初期化失敗");
            return false;
        }
    }
    rc = rcs956_reset(&m_device, timeout);
    if (rc != 0) {
        say("Failure in rcs956_reset():%u\n", rc);
        systemLog("RCS956 リセット失敗");
        return false;
    }
    // Both values are kept for the status file and for every card message.
    rc = rcs956_get_firmware_version(&m_device, &s_ic_type, &s_firmware_version, timeout);
    if (rc != 0) {
        say("Failure in rcs956_get_firmware_version():%u\n", rc);
        systemLog("RCS956 バージョン取得失敗");
        return false;
    }
    say("IC type:          %02x\n", s_ic_type);
    say("Firmware version: %04x\n", s_firmware_version);
    // The result is ignored on purpose of flow: without the status file the reader can still be
    // polled.
    writeStatusFile();

    // The reply stays in m_reply and is the source of the configuration below, so no other command
    // may run in between.
    rc = execute(in_rf_reg_read_command, sizeof in_rf_reg_read_command);
    if (rc != 0) {
        say("Failed read register (Error=%u)\n", rc);
        systemLog("RCS956 RF設定取得失敗");
        return false;
    }
    // The configuration carries back the register values just read (and the
    // rest of the reply buffer after the reply's header).
    uint8_t config[sizeof in_rf_config_command + sizeof m_reply - 2];
    // A separate buffer is needed because execute() writes the next reply into m_reply. The size
    // is 3 header bytes plus the 126 bytes of m_reply behind its 2-byte reply header, 129 in all.
    std::memcpy(config, in_rf_config_command, sizeof in_rf_config_command);
    std::memcpy(config + sizeof in_rf_config_command, m_reply + 2, sizeof m_reply - 2);
    rc = execute(config, sizeof config);
    if (rc != 0) {
        say("Failed RF config (Error=%u)\n", rc);
        systemLog("RCS956 RF設定取得失敗 typeA");
        return false;
    }
    return true;
}

bool Nfcwatch::writeStatusFile()
{
    // Two digits, a dash, four digits, the newline and the terminator take 9 bytes; type 0x01 with
    // version 0x0130 gives "01-0130".
    char line[16];
    std::snprintf(line, sizeof line, "%02x-%04x\n", s_ic_type, s_firmware_version);
    // Written beside and moved into place, so the application never reads half a line.
    const QByteArray path = rooted(kStatusFile);
    const QByteArray temp = path + ".new";
    FILE* f = std::fopen(temp.constData(), "w");
    bool ok = f && std::fputs(line, f) >= 0;
    // The file is closed even after a failed write, and a close that fails counts too, since
    // buffered text may reach the disk only then.
    if (f)
        ok = std::fclose(f) == 0 && ok;
    // The temporary file lies in the same directory, which lets rename replace the old file in one
    // step.
    ok = ok && std::rename(temp.constData(), path.constData()) == 0;
    if (!ok) {
        say("Cannot write the status file (%s)\n", path.constData());
        // An earlier status file is left as it was; only the unfinished copy goes.
        std::remove(temp.constData());
    }
    return ok;
}

// Returns in either case, so polling begins even when the start file never appears.
void Nfcwatch::waitForApplication()
{
    systemLog("RCS956 SyncFileCheck Start");
    const QByteArray startFile = rooted(kStartFile);
    for (int i = 0; i < StartFileChecks; ++i) {
        if (access(startFile.constData(), F_OK) == 0) {
            systemLog("RCS956 SyncFile OK!!");
            return;
        }
        // No sleep follows the last check: 300 checks have 299 pauses, just under five minutes.
        if (i + 1 < StartFileChecks)
            sleepMs(1000);
    }
    systemLog("RCS956 FlieCheck TimeOUT...");
}

unsigned Nfcwatch::execute(const uint8_t* frame, uint32_t length)
{
    // Cleared first, so that the length of an earlier reply is not taken for this command's.
    m_replyLength = 0;
    return g_drv_func->execute_command(&m_device, frame, length, sizeof m_reply, m_reply,
                                       &m_replyLength, m_settings.s_timeout);
}

bool Nfcwatch::countError(unsigned result, int error)
{
    ++s_error_cnt;
    if (result == RCS956_TIMEOUT)
        say("RSC956 タイムアウト %d", error);
    else
        say("RSC956 その他エラー %d", error);
    // The tenth failure in a row still returns false, the eleventh true.
    return s_error_cnt > MaxErrors;
}

// With an empty latch both kinds are polled, so a dead reader adds two errors a pass: five passes
// make 10, and the first command of the sixth calls for the power-off. A failed command leaves the
// latch alone, so a single time-out does not make a resting card look new.
bool Nfcwatch::pollPass()
{
    // Between the two reads of a card only its own kind is polled.
    if (s_card.empty() || s_card.type == CardLatch::FeliCa) {
        const unsigned rc = execute(in_felica_polling_command, sizeof in_felica_polling_command);
        if (rc != 0) {
            if (countError(rc, errno))
                return true;
        } else {
            // Any successful command ends the row of errors, also one that found no card.
            s_error_cnt = 0;
            switch (takeFelicaReply(s_card, m_reply, m_replyLength)) {
            case ReadOutcome::Caught:
                say("Catch FeliCa Card\n  IDm %s\n  PMM %s\n",
                    shownId(hex(s_card.id[0], 8)).c_str(), hex(s_card.extra[0], 8).c_str());
                // The latch is not reset after sending. Its count of 2 makes later reads NotTaken
                // until the field is found empty, so the card is sent once per presentation.
                send_card_event();
                break;
            case ReadOutcome::Discord:
                say("Discord FeliCa ID's!!\n  IDm %s, %s\n  PMM %s, %s\n",
                    shownId(hex(s_card.id[0], 8)).c_str(), shownId(hex(s_card.id[1], 8)).c_str(),
                    hex(s_card.extra[0], 8).c_str(), hex(s_card.extra[1], 8).c_str());
                // The next read counts as a first one again. The emptied latch also lets Type A be
                // polled in this same pass.
                s_card.reset();
                break;
            default:
                break;
            }
        }
        // A latched FeliCa card ends the pass here; after NoCard or Discord the latch is empty and
        // Type A gets its turn.
        if (!s_card.empty() && s_card.type != CardLatch::TypeA)
            return false;
    }

    const unsigned rc = execute(in_typeA_polling_command, sizeof in_typeA_polling_command);
    if (rc != 0)
        return countError(rc, errno);
    s_error_cnt = 0;
    switch (takeTypeAReply(s_card, m_reply, m_replyLength)) {
    case ReadOutcome::Caught:
        say("Catch TypeA Card\n  ID(%d) %s\n", s_card.extra[0][0],
            shownId(uidHex(s_card, 0)).c_str());
        send_card_event();
        break;
    case ReadOutcome::Discord:
        say("Discord TypeA ID's!!\n  ID(%d, %d) %s, %s\n", s_card.extra[0][0], s_card.extra[1][0],
            shownId(uidHex(s_card, 0)).c_str(), shownId(uidHex(s_card, 1)).c_str());
        s_card.reset();
        break;
    default:
        break;
    }
    return false;
}

// Needs the latch still filled by the caught card, as the message is built from it. Each failure
// is printed and the message dropped; nothing is retried while the card stays.
void Nfcwatch::send_card_event()
{
    // A script that is missing cannot be started: that counts as its shell's 127.
    const CommandResult count = CommandRunner::run(QString::fromLatin1(kSocketCountScript), {},
                                                   SocketCountWaitMs);
    // The status has the layout of a wait status, with the exit code in the second byte: exit code
    // 3 gives 768. A run that timed out keeps -1.
    int status = -1;
    if (!count.started)
        status = 127 << 8;
    else if (!count.timedOut && count.exitCode >= 0)
        status = count.exitCode << 8;
    say("Socket check (%d)\n", status);
    // The -1 of a timed-out run becomes 255 here, which the next test treats as too many waiting
    // connections.
    const int waiting = (status >> 8) & 0xff;
    // 127 means the count is unknown because the script could not run, and sending is tried
    // anyway. Ten waiting connections still pass, eleven drop the message.
    if (waiting != 127 && waiting > 10) {
        say("Over waitting sockets (%d)\n", waiting);
        return;
    }

    if (m_settings.s_server_path.empty()) {
        say("Bad server address (%s)\n", m_settings.s_server_path.c_str());
        return;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        say("Failed to create socket (%d:%d)\n", fd, errno);
        return;
    }
    // A busy or stalled application must not stop the polling: connecting
    // and writing are bounded.
    const timeval bound{SocketSendTimeoutMs / 1000, (SocketSendTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = rooted(m_settings.s_server_path);
    int rc = -1;
    // The path must be shorter than the field: its terminator is not copied but comes from the
    // zeroed addr.
    if (size_t(path.size()) < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } else {
        // Set by hand, so the common failure branch below prints a reason for a path that was
        // never tried.
        errno = ENAMETOOLONG;
    }
    if (rc != 0) {
        say("Failed to connect (%d:%d)\n", rc, errno);
        close(fd);
        return;
    }
    const std::string message = iccardMessage(s_ic_type, s_firmware_version, s_card);
    // A peer that went away must not end the service through SIGPIPE.
    const ssize_t sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    // Saved at once, because printing may change errno.
    const int error = errno;
    // A partial write counts as a failure.
    if (sent == ssize_t(message.size()))
        say("Success to send (%d:%d)\n", int(sent), error);
    else
        say("Failed to send (%d:%d)\n", int(sent), error);
    close(fd);
}

// The program is started detached, so the service does not wait for it; the 1 returned becomes the
// exit code in main.
int Nfcwatch::powerOff()
{
    systemLog("RCS956 エラー検知");
    CommandRunner::startDetached(QString::fromLatin1(kPowerOff), {});
    return 1;
}
