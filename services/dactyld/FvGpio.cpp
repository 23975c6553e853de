/*
 * Drives the sensor's GPIO lines through sysfs. setup() exports and configures the lines of one
 * table, and readInputs() stores the levels of the three inputs as a starting point.
 * fv_gpio_task() then compares new readings with the stored levels, reports the changes and stores
 * the new ones, while fv_get_gpio() describes the stored levels without touching the hardware. The
 * stored levels are plain members with no lock here, so callers on different threads must take
 * turns.
 */
#include "FvGpio.h"

#define FV_MODULE "gpio"
#include "FvLog.h"

#include "HxRoot.h"

#include <QFile>
#include <cstdio>
#include <string>

// The null name ends the loop in setup(). A null value means that no level is written, as for the
// inputs.
const FvGpioLine yubi_port_defs[] = {
    {"POWER_ON", "168", "out", "1"},
    {"YUBI_RESETn", "255", "out", "1"},
    {"BUSY", "224", "in", nullptr},
    {"TOUCHOUT1", "225", "in", nullptr},
    {"PASS_DVRER", "226", "in", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace
{

// These repeat numbers from the table above and must be changed together with it.
const char kBusy[] = "224";
const char kTouch[] = "225";
const char kPass[] = "226";
const char kReset[] = "255";

std::string sysPath(const std::string& terminalPath)
{
    return QFile::encodeName(hxPath(QString::fromStdString(terminalPath))).toStdString();
}

std::string valuePath(const char* number)
{
    return sysPath(std::string("/sys/class/gpio/gpio") + number + "/value");
}

// Writes text to a sysfs file; false when it cannot be opened.
bool writeFile(const std::string& path, const char* text, const char* what)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(what);
        return false;
    }
    std::fputs(text, f);
    std::fclose(f);
    return true;
}

} // namespace

int FvGpio::gpio_read(const char* number)
{
    FILE* f = std::fopen(valuePath(number).c_str(), "r");
    if (!f) {
        std::perror("gpio_read");
        return -1;
    }
    // An empty file gives EOF and so counts as 0; only a file that cannot be opened gives -1.
    const int c = std::fgetc(f);
    std::fclose(f);
    return c == '1' ? 1 : 0;
}

void FvGpio::gpio_write(const char* value)
{
    // The reset line is the only one written after setup().
    writeFile(valuePath(kReset), value, "gpio_write");
}

bool FvGpio::setup()
{
    int failures = 0;
    for (const FvGpioLine* line = yubi_port_defs; line->name; ++line) {
        // Writing an exported line's number fails on the terminal; that is
        // no failure of the set-up.
        if (!writeFile(sysPath("/sys/class/gpio/export"), line->number, "exp")) {
            // One failure is counted and the line's other steps are skipped, but the remaining
            // lines are still set up.
            ++failures;
            continue;
        }
        const std::string dir = std::string("/sys/class/gpio/gpio") + line->number;
        // The direction comes first, because sysfs refuses a level written to an input.
        if (!writeFile(sysPath(dir + "/direction"), line->direction, "dir"))
            ++failures;
        if (line->value && !writeFile(sysPath(dir + "/value"), line->value, "::val"))
            ++failures;
    }
    return failures == 0;
}

void FvGpio::readInputs()
{
    // An unreadable line (-1) counts as high.
    busy = gpio_read(kBusy) != 0 ? 1 : 0;
    touch = gpio_read(kTouch) != 0 ? 1 : 0;
    pass = gpio_read(kPass) != 0 ? 1 : 0;
}

int FvGpio::fv_get_gpio() const
{
    // Each line adds one of its two codes, so the sum describes all three at once.
    return (pass ? FvGpioPassHigh : FvGpioPassLow) + (touch ? FvGpioTouchHigh : FvGpioTouchLow)
        + (busy ? FvGpioBusyHigh : FvGpioBusyLow);
}

int FvGpio::fv_gpio_task()
{
    // Read as in readInputs(), so a line that becomes unreadable appears to go high; for touch
    // that means a released finger.
    const std::uint8_t newBusy = gpio_read(kBusy) != 0 ? 1 : 0;
    const std::uint8_t newTouch = gpio_read(kTouch) != 0 ? 1 : 0;
    const std::uint8_t newPass = gpio_read(kPass) != 0 ? 1 : 0;
    // Every change counts: a finger placed while another line moved in the
    // same interval must still reach the application.
    int result = 0;
    // Only changed lines add their code, so the result is 0 when nothing moved, unlike
    // fv_get_gpio().
    if (newPass != pass) {
        FV_LOG(newPass ? "Pass drver OFF" : "Pass drver ON");
        result += newPass ? FvGpioPassHigh : FvGpioPassLow;
    }
    if (newTouch != touch) {
        FV_LOG(newTouch ? "Release finger" : "Detect finger");
        result += newTouch ? FvGpioTouchHigh : FvGpioTouchLow;
    }
    if (newBusy != busy) {
        FV_LOG(newBusy ? "Busy ON" : "Busy OFF");
        result += newBusy ? FvGpioBusyHigh : FvGpioBusyLow;
    }
    // Stored only after the comparisons, so that a change is reported once and not again at the
    // next call.
    busy = newBusy;
    touch = newTouch;
    pass = newPass;
    return result;
}
