#pragma once

#include <string>

// A client of the simulated finger vein sensor's control channel
// (FvSensorSim): places and lifts fingers, injects errors and silence, and
// reads the sensor's state. The finger tool hx_fvfinger and tests use it.
class FvSensorControl
{
public:
    FvSensorControl() = default;
    ~FvSensorControl();
    FvSensorControl(const FvSensorControl&) = delete;
    FvSensorControl& operator=(const FvSensorControl&) = delete;

    // Connects to the channel at `path`, retrying until timeoutMs passed
    // (the simulator may still be starting).
    bool connectTo(const std::string& path, int timeoutMs = 10000);
    void close();

    // One request line; true when the sensor answered "ok". The answer
    // after "ok " (or the whole answer otherwise) goes to `reply`.
    bool request(const std::string& line, std::string* reply = nullptr, int timeoutMs = 10000);

private:
    int m_fd = -1;
    std::string m_pending;
};
