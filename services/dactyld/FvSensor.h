#pragma once

#include "FvGpio.h"
#include "FvLink.h"
#include "FvTimings.h"

#include <cstdint>
#include <string>

// The finger vein sensor's commands as the service uses them, on the link and
// the GPIO lines, plus the sensor's start-up (fv_init).
//
// Template ids: fvid = bank << 16 | slot; in frames the bank goes as two
// bytes, high first, and the slot as one.
class FvSensor
{
public:
    // Device types, from the version text.
    enum { TypeH1EA = 0, TypeH1EAX = 1 };
    static constexpr int TemplateSize = 540;

    explicit FvSensor(const FvTimings& timings);

    // Brings the sensor up on the port at `portPath` (below the root
    // already): the port's descriptor, or -1.
    int fv_init(const std::string& portPath);
    void fv_term() { m_link.fv_term(); }

    FvLink& link() { return m_link; }
    FvGpio& gpio() { return m_gpio; }
    int deviceType() const { return m_type; }
    bool subTemplate() const { return m_subTemplate; }

    static int to_fvid(int bank, int slot) { return int((unsigned(bank) << 16) | (unsigned(slot) & 0xFFFF)); }
    static void from_fvid(int fvid, int* bank, int* slot);

    // Waiting operations: the result, -1 on failure (see each).
    // data: 540 bytes, the template in the first 536; its first 256 bytes
    // receive the reply, the error text, or zero.
    int fv_send_data(int fvid, std::uint8_t* data);
    // out: 256 bytes.
    int fv_delete_template(int fvid, std::uint8_t* out);
    // The capture's quality (0 when the sensor reports none); out: 540 bytes.
    int fv_enroll_template(int fvid, int option, std::uint8_t* out);
    // The polls used; out: 540 bytes.
    int fv_read_template(int fvid, std::uint8_t* out);

    // Operations whose reply the caller collects (waitReply) and judges.
    void fv_identify(int n, const int* banks, int option);
    int fv_identify_result(int length, const std::uint8_t* reply, int* quality);
    // False when the bank could not be selected (nothing was handed then).
    bool fv_verify(int fvid, int option);
    int fv_verify_result(int length, const std::uint8_t* reply, int* quality);
    void fv_seq_command(int step);
    static int fv_seq_result(int length, const std::uint8_t* reply);
    void fv_enroll(int fvid, int option);
    static int fv_enroll_finished(int length, const std::uint8_t* reply, int* quality);

    // Polls for the reply of a handed command, past the interim notice: its
    // length, 0 after the polls ran out, -1 when it did not fit.
    int waitReply(std::uint8_t* out, int capacity, int* polls = nullptr);

    // The first 8 reply bytes into area; the reply's length (0: none).
    int fv_beep_ctrl(std::uint8_t area[8]);
    int fv_led_ctrl(std::uint8_t area[8]);
    int fv_touch_chk(std::uint8_t area[8]);
    int fv_pd_clr(std::uint8_t area[8]);
    int fv_hw_reset(std::uint8_t area[8]);
    int fv_bank_change(int bank, std::uint8_t area[8]);

    // Flash and template transfers: 0 or -1, the first reply bytes in area.
    int fv_tmpl_restore(std::uint8_t area[8]);
    int fv_tmpl_backup(std::uint8_t area[8]);
    int fv_flash_clear(std::uint8_t area[8]);
    int fv_flash_status(std::uint8_t area[8]);

    void fv_beep_ok();
    void fv_beep_ng();
    void fv_led_off() { H1EA_led_static(0); }
    void fv_led_red_on() { H1EA_led_static(1); }
    void fv_led_green_on() { H1EA_led_static(2); }
    void fv_led_orange_on() { H1EA_led_static(3); }
    void fv_led_red_flash() { H1EA_led_blink(1); }
    void fv_led_green_flash() { H1EA_led_blink(2); }
    void fv_led_orange_flash() { H1EA_led_blink(3); }
    int fv_clear_templates();
    void fv_cancel();
    int fv_security_level(int level);
    int fv_take_vein();

    static int fv_error_check(int length, const std::uint8_t* reply, int code);

    const char* fv_get_version() const { return m_version; }
    const char* fv_get_serial() const { return m_serial; }
    int fv_max_templates() const { return m_type == TypeH1EA ? 360 : 2000; }
    static int fv_data_size() { return TemplateSize; }
    static int fv_data_version() { return 2; }
    static int get_fv_mode() { return 0; }
    static int get_fv_type() { return 3; }
    static int get_fv_security() { return 2; }

    int ledState() const { return m_led; }
    // The length of the last flash or template transfer's reply (0: none).
    int lastDirectLength() const { return m_lastDirectLength; }

private:
    bool H1EA_set_bank(int bank);
    bool H1EA_put_data(const std::uint8_t* data, int bank, int slot);
    void H1EA_led_static(int pattern);
    void H1EA_led_blink(int colour);
    void H1EA_option_bit_bug();
    int fv_device_info(int which, char* out);
    int flashCommand(std::uint8_t code, bool withKey, int capacity, int copied, std::uint8_t area[8],
        bool initStyle);
    int areaCommand(const std::uint8_t* frame, int length, std::uint8_t area[8]);
    void hardware_reset();

    FvLink m_link;
    FvGpio m_gpio;
    int m_type = TypeH1EA;
    int m_major = 0;
    int m_minor = 0;
    char m_version[20] = {};
    char m_serial[20] = {};
    bool m_subTemplate = false;
    int m_led = 0;
    int m_lastDirectLength = 0;
};
