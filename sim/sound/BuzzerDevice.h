#pragma once

#include "BuzzerFrames.h"

#include <functional>
#include <string>
#include <thread>

// The buzzer's I2C device of a simulated terminal: a FIFO that the buzzer
// tool writes its DAC frames into. A thread reads it for as long as the
// device runs (holding it open, so frames written between two runs of the
// tool are never lost and the tool never blocks), records every beep in the
// calls log as "buzzer beep <volume>" and hands it to a listener (the
// panel's sound).
class BuzzerDevice
{
public:
    using BeepListener = std::function<void(int volume)>;

    BuzzerDevice(std::string device, std::string callsLog, BeepListener listener = {});
    ~BuzzerDevice();
    BuzzerDevice(const BuzzerDevice&) = delete;
    BuzzerDevice& operator=(const BuzzerDevice&) = delete;

    // False, with the reason in error(), when the device is not a FIFO that
    // can be opened.
    bool start();
    void stop();
    const std::string& error() const { return m_error; }

private:
    void run();
    void record(int volume) const;

    std::string m_device;
    std::string m_callsLog;
    BeepListener m_listener;
    std::string m_error;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    BuzzerFrameDecoder m_decoder;
};
