#pragma once

#include "CardLatch.h"
#include "NfcwatchSettings.h"
#include "rcs956.h"

#include <cstdint>

// The polling service of the contactless card reader: brings the reader up,
// writes its identity to the status file, waits for the application, then
// polls for FeliCa and Type A cards for ever and writes one "<iccard>"
// message on a new connection to the application's card socket for every
// card presented. More than 10 failed reader commands in a row power the
// terminal off.
class Nfcwatch
{
public:
    // After this many failed polling commands in a row the terminal is powered off.
    static constexpr int MaxErrors = 10;
    // The application's start-up file is looked for once a second, this often.
    static constexpr int StartFileChecks = 300;
    // Bounds of the outside programs and of the card socket.
    static constexpr int LoggerWaitMs = 5000;
    static constexpr int SocketCountWaitMs = 5000;
    static constexpr int SocketSendTimeoutMs = 3000;

    explicit Nfcwatch(const NfcwatchSettings& settings);

    // Runs the service. Returns -1 when the reader could not be brought up,
    // 1 once the power-off has been started; otherwise it polls for ever.
    int polling_rcs956();

private:
    bool startUp();
    void waitForApplication();
    // One polling pass; true when the errors call for the power-off.
    bool pollPass();
    // Counts a failed polling command and shows it; true past MaxErrors.
    bool countError(unsigned result, int error);
    unsigned execute(const uint8_t* frame, uint32_t length);
    bool writeStatusFile();
    void send_card_event();
    int powerOff();

    NfcwatchSettings m_settings;
    const rcs956_drv_func* g_drv_func;
    rcs956_dev m_device{};
    uint8_t s_ic_type = 0;
    uint16_t s_firmware_version = 0;
    CardLatch s_card;
    uint8_t s_error_cnt = 0;
    uint8_t m_reply[128] = {};
    uint32_t m_replyLength = 0;
};
