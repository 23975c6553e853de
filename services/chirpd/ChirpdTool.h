#pragma once

#include <array>
#include <optional>
#include <string>

// Chirpd: sounds the buzzer through the DAC on the I2C bus, a given number
// of short beeps at a given volume, then ends.

// The DAC's frames, three bytes each, written after selecting its address.
using DacFrame = std::array<unsigned char, 3>;
constexpr int DacSlaveAddress = 0x18;
constexpr DacFrame dac_init_dt = {0x27, 0x00, 0x00};
inline DacFrame dacLevelFrame(int level)
{
    return {0xA0, static_cast<unsigned char>(level), 0x00};
}

// One beep: silence, then the tone.
constexpr int ChirpdSilenceMs = 20;
constexpr int ChirpdToneMs = 50;

struct ChirpdArgs {
    int count = 0;
    int volume = 0; // 0 to 255
};

// Exactly two decimal numbers, neither negative; a volume above 255 counts
// as 255. Nothing when the arguments are refused.
std::optional<ChirpdArgs> parseChirpdArgs(int argc, const char* const* argv);

// Hardware 1.1 and later drives the buzzer more weakly: louder steps.
int mapVolumeOver11(int volume);

// Whether the EEPROM's hardware-version line names such hardware. The line
// is compared without its line end.
bool isOver11VersionLine(std::string line);

// The whole program; its exit status.
int chirpdMain(int argc, const char* const* argv);
