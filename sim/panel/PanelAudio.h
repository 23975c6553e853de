#pragma once

#include <QString>
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The terminal's buzzer and speaker through the desktop's sound (SDL audio),
// for the panel window: a beep is a short square tone at its volume, a sound
// file plays until it ends, the next one starts or a stop comes, at the
// mixer's volume.
class PanelAudio
{
public:
    PanelAudio() = default;
    ~PanelAudio();
    PanelAudio(const PanelAudio&) = delete;
    PanelAudio& operator=(const PanelAudio&) = delete;

    // False, with the reason in error(), when the desktop has no sound.
    bool open();
    const std::string& error() const { return m_error; }
    bool isOpen() const { return m_device != 0; }
    // The audio driver in use, once open.
    std::string driver() const;

    // Any thread: one beep at a volume of 0 to 255 (0 is silent).
    void beep(int volume);
    // The panel's thread: a sound file (WAV), replacing the one playing;
    // false, with the reason in error(), when it cannot be played.
    bool play(const QString& file);
    void stop();
    // The mixer's value, 0 to 31.
    void setMixer(int value);

private:
    static void fill(void* self, Uint8* stream, int len);
    void fill(int16_t* out, int samples);

    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_spec{};
    std::string m_error;
    // Shared with the audio thread, under the device's lock.
    std::vector<int16_t> m_clip;
    std::size_t m_clipAt = 0;
    float m_gain = 1.0f;
    int m_toneLeft = 0; // samples
    float m_toneLevel = 0.0f;
    int m_tonePhase = 0;
};
