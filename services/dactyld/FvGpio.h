#pragma once

#include <cstdint>

// The sensor's five GPIO lines, through the sysfs GPIO files (below the
// platform root): power and reset out, busy, touch and pass driver in.
// Input levels are remembered; every reply carries them as the sensor line
// bits, and the status thread polls them for a finger placed or lifted.

struct FvGpioLine {
    const char* name;
    const char* number;
    const char* direction;
    const char* value; // initial level of an output; null for inputs
};

// The table, ended by an entry with a null name.
extern const FvGpioLine yubi_port_defs[];

// Poll results and line bits.
enum : int {
    FvGpioTouchHigh = 0x0001, // finger lifted (absent)
    FvGpioTouchLow = 0x0002, // finger placed (present)
    FvGpioPassHigh = 0x0100,
    FvGpioPassLow = 0x0200,
    FvGpioBusyLow = 0x1000,
    FvGpioBusyHigh = 0x2000,
    FvGpioTouchMask = 0x000F,
};

class FvGpio
{
public:
    // 1 for "1", 0 for anything else, -1 when the value file cannot be opened.
    static int gpio_read(const char* number);
    // Writes the reset line (YUBI_RESETn).
    static void gpio_write(const char* value);

    // Exports and sets up every line of the table; false when any file
    // could not be opened.
    bool setup();
    // Reads the three inputs into the remembered levels.
    void readInputs();

    // The sensor line bits from the remembered levels.
    int fv_get_gpio() const;
    // One poll: the sum of the results of every line that changed (pass,
    // touch, busy), each logged; 0 when none did.
    int fv_gpio_task();

    std::uint8_t busy = 1;
    std::uint8_t touch = 1;
    std::uint8_t pass = 1;
};
