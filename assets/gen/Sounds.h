#pragma once

#include <string>
#include <vector>

// The sound list: one line per file below the Sound folder, a sequence of sine
// tones ("880,0,660" plays 880 Hz, a pause, 660 Hz) and the length of each step.
struct SoundEntry {
    int line = 0;
    std::string path;
    std::vector<int> tones; // Hz; 0 is a pause
    int stepMs = 0;
};

std::vector<SoundEntry> readSoundList(const std::string& file);

// 16-bit mono PCM at 16 kHz, each tone faded in and out so it does not click.
std::vector<char> renderWav(const SoundEntry& sound);
