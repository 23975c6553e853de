#pragma once

#include "FvMessage.h"
#include "FvSensor.h"
#include "FvTimings.h"

#include <atomic>
#include <semaphore.h>
#include <string>
#include <thread>

// Dactyld, the finger vein sensor's service: brings the sensor up, announces
// it with /tmp/FINGER_OK, and serves the application's finger vein client on
// two System V queues (FvMessage.h): every request (type 1) is carried out on
// the sensor and answered with one type-2 record of the same cmd, in order;
// a finger placed or lifted is reported on the reply queue as a status
// message. The request thread and the 200 ms status thread share the sensor
// through the semaphore fv_sync.
//
// Everything of the program but main() lives here, so tests can run the
// service inside their process with shorter waits.
class Dactyld
{
public:
    static constexpr int CommandCount = 41;

    explicit Dactyld(const FvTimings& timings = FvTimings());
    ~Dactyld();
    Dactyld(const Dactyld&) = delete;
    Dactyld& operator=(const Dactyld&) = delete;

    // The start-up after the banner: key files, queues and the request
    // thread, then the sensor, the marker file and the status thread.
    // 0, or -1 with the reason logged (the program then ends with -1).
    int start();
    // Ends the threads and closes the link (tests; the program runs until
    // it is killed). The queues and the key files stay, as always.
    void stop();

    // One request record through the command table: false (nothing
    // changed) for a command code outside 1 to 40.
    bool execute(FvMessage& m);

    FvSensor& sensor() { return m_sensor; }
    int requestQueue() const { return msgid_s; }
    int replyQueue() const { return msgid_a; }

    // Sends on the reply queue as type 2, waiting a bounded time while the
    // queue is full; false when the record could not be sent.
    bool srv_send(const FvMessage& m);
    bool srv_stat_send(int stat);

private:
    using Handler = void (Dactyld::*)(FvMessage&);
    static const Handler cmd_exec_func[CommandCount];

    bool createKeyFiles();
    bool srv_init();
    bool conf_init();
    void srv_thread();
    void conf_thread();
    bool sleepStatus(int ms);

    // Fields a reply carries unless its command says otherwise.
    void replyDefaults(FvMessage& m);
    // The defaults, res and the template part of buf cleared.
    void plainReply(FvMessage& m, int res);
    static void zeroBuf(FvMessage& m);
    static void setErrorText(FvMessage& m, const char* text);
    static void setUnknownError(FvMessage& m, int res);
    void setReplyErrorText(FvMessage& m, int length, const std::uint8_t* reply);
    void areaReply(FvMessage& m, int length, const std::uint8_t area[8], int payloadCopy);
    // A sensor operation that answers in an 8-byte area.
    using AreaOperation = int (FvSensor::*)(std::uint8_t* area);
    void areaCommand(FvMessage& m, AreaOperation op, int payloadCopy);
    void flashCommand(FvMessage& m, AreaOperation op);
    // A template in buf with res, or the unknown error (res -1) for a negative res.
    static void templateReply(FvMessage& m, int res, const std::uint8_t* tmpl);
    // The matched template's bank and mem (res 0), or res 1 for a negative id.
    void idReply(FvMessage& m, int id);

    void cmd_none(FvMessage& m);
    void cmd_buzzer_func(FvMessage& m);
    void cmd_led_red_func(FvMessage& m);
    void cmd_led_grn_func(FvMessage& m);
    void cmd_led_org_func(FvMessage& m);
    void ledCommand(FvMessage& m, int colour);
    void cmd_senddata_func(FvMessage& m);
    void cmd_recvdata_func(FvMessage& m);
    void cmd_del_data_func(FvMessage& m);
    void cmd_confirm_func(FvMessage& m);
    void cmd_verify_func(FvMessage& m);
    void cmd_verify_bank_func(FvMessage& m);
    void cmd_cancel_func(FvMessage& m);
    void cmd_sec_level_func(FvMessage& m);
    void cmd_info_func(FvMessage& m);
    void cmd_touch_func(FvMessage& m);
    void cmd_pd_clr_func(FvMessage& m);
    void cmd_hw_reset_func(FvMessage& m);
    void cmd_bank_chg_func(FvMessage& m);
    void cmd_tmpl_restore_func(FvMessage& m);
    void cmd_tmpl_backup_func(FvMessage& m);
    void cmd_flash_clr_func(FvMessage& m);
    void cmd_flash_stat_func(FvMessage& m);
    void cmd_tmpl_read_func(FvMessage& m);
    void cmd_tmpl_stat_func(FvMessage& m);
    void cmd_fv_active(FvMessage& m);
    void cmd_fv_ready(FvMessage& m);
    void cmd_fv_get_response(FvMessage& m);
    void cmd_fv_capture_finished(FvMessage& m);
    void cmd_fv_error_check(FvMessage& m);
    void cmd_fv_get_error_string(FvMessage& m);
    void cmd_fv_identify(FvMessage& m);
    void cmd_fv_identify_result(FvMessage& m);
    void cmd_fv_verify(FvMessage& m);
    void cmd_fv_verify_result(FvMessage& m);
    void cmd_fv_seq_command(FvMessage& m);
    void cmd_fv_seq_result(FvMessage& m);
    void cmd_fv_enroll(FvMessage& m);
    void cmd_fv_enroll_finished(FvMessage& m);
    void cmd_get_fv_mode(FvMessage& m);
    void cmd_get_fv_type(FvMessage& m);
    void cmd_get_fv_security(FvMessage& m);

    const FvTimings m_timings;
    FvSensor m_sensor;
    int msgid_s = -1;
    int msgid_a = -1;
    sem_t fv_sync;
    bool m_semReady = false;
    std::thread Srv_thread;
    std::thread Conf_thread;
    std::atomic<bool> m_stopping{false};
};

// The program: banner, start-up, then it waits for signals for ever. Returns
// only when the start-up failed (-1).
int dactyldMain();
