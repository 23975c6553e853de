/*
 * Mixes a short square tone and one sound clip into the 16-bit mono samples that SDL's audio
 * thread asks for. The sound calls need a successful open() first: without a device, beep(),
 * stop() and setMixer() return quietly and play() returns false. They change the clip, the gain
 * and the tone under the device's lock, which SDL also holds while it runs fill(), where clip and
 * tone are used up sample by sample.
 */
#include "PanelAudio.h"

#include "ChirpdTool.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace
{

constexpr int kRate = 44100;
// A piezo buzzer's pitch, and how loud its loudest beep is against a full
// scale sound.
constexpr int kToneHz = 2700;
constexpr float kToneScale = 0.3f;

} // namespace

PanelAudio::~PanelAudio()
{
    // Closing the device ends the callbacks, which use this object's members.
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    // Also covers an open() that started the subsystem but got no device.
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool PanelAudio::open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &PanelAudio::fill;
    want.userdata = this;
    // SDL converts to whatever the desktop plays; we always mix this format.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &m_spec, 0);
    if (!m_device) {
        m_error = SDL_GetError();
        return false;
    }
    // SDL opens a device paused; fill() is not called before this.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

std::string PanelAudio::driver() const
{
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void PanelAudio::beep(int volume)
{
    if (!m_device || volume <= 0)
        return;
    SDL_LockAudioDevice(m_device);
    // The length is set, not added to, so a beep during a beep restarts the count. Volume 128
    // gives 0.3 * 128 / 255, about 0.15 of full scale.
    m_toneLeft = m_spec.freq * ChirpdToneMs / 1000;
    m_toneLevel = kToneScale * float(std::min(volume, 255)) / 255.0f;
    SDL_UnlockAudioDevice(m_device);
}

bool PanelAudio::play(const QString& file)
{
    if (!m_device)
        return false;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 size = 0;
    const QByteArray name = QFile::encodeName(file);
    if (!SDL_LoadWAV(name.constData(), &spec, &data, &size)) {
        m_error = file.toStdString() + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, m_spec.format,
            m_spec.channels, m_spec.freq)
        < 0) {
        m_error = file.toStdString() + ": " + SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, so the buffer needs len_mult times the input's size.
    std::vector<Uint8> buffer(std::size_t(size) * std::size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(buffer.data(), data, size);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = int(size);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        m_error = file.toStdString() + ": " + SDL_GetError();
        return false;
    }
    const std::size_t bytes = cvt.needed ? std::size_t(cvt.len_cvt) : std::size_t(size);
    std::vector<int16_t> clip(bytes / sizeof(int16_t));
    std::memcpy(clip.data(), buffer.data(), clip.size() * sizeof(int16_t));
    // The lock covers just the swap; the old samples are freed with `clip`, after the unlock.
    SDL_LockAudioDevice(m_device);
    m_clip.swap(clip);
    m_clipAt = 0;
    SDL_UnlockAudioDevice(m_device);
    return true;
}

void PanelAudio::stop()
{
    if (!m_device)
        return;
    SDL_LockAudioDevice(m_device);
    // The tone's fields stay as they are, so a beep under way still sounds to its end.
    m_clip.clear();
    m_clipAt = 0;
    SDL_UnlockAudioDevice(m_device);
}

void PanelAudio::setMixer(int value)
{
    if (!m_device)
        return;
    SDL_LockAudioDevice(m_device);
    m_gain = float(std::clamp(value, 0, 31)) / 31.0f;
    SDL_UnlockAudioDevice(m_device);
}

void PanelAudio::fill(void* self, Uint8* stream, int len)
{
    static_cast<PanelAudio*>(self)->fill(
        reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t)));
}

void PanelAudio::fill(int16_t* out, int samples)
{
    // 44100 / 5400 gives 8 whole samples, so a period is 16 samples, about 2756 Hz.
    const int halfPeriod = std::max(1, m_spec.freq / (2 * kToneHz));
    for (int i = 0; i < samples; ++i) {
        float v = 0.0f;
        if (m_clipAt < m_clip.size())
            v += m_gain * float(m_clip[m_clipAt++]) / 32768.0f;
        if (m_toneLeft > 0) {
            --m_toneLeft;
            v += (m_tonePhase / halfPeriod) % 2 ? -m_toneLevel : m_toneLevel;
            ++m_tonePhase;
        }
        // Clip and tone together can pass full scale, as 0.9 + 0.3 does, so the sum is clamped
        // before the conversion to 16 bits.
        out[i] = int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    }
    if (m_clipAt >= m_clip.size() && !m_clip.empty()) {
        // clear() keeps the vector's capacity, so the audio thread frees no memory here.
        m_clip.clear();
        m_clipAt = 0;
    }
}
