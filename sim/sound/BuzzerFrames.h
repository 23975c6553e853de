#pragma once

#include <cstddef>
#include <vector>

// Reads the buzzer DAC's frames as the buzzer tool writes them to its I2C
// device (three bytes each: the set-up frame at every start of the tool,
// then per beep a level frame of 0, one of the beep's volume, and one of 0
// again) and tells the beeps they make, each by its volume (0 to 255; a
// beep of volume 0 is silent on the terminal too). Bytes may arrive in any
// pieces; an unknown frame is skipped.
class BuzzerFrameDecoder
{
public:
    // The volumes of the beeps whose tone began in `data`, in order.
    std::vector<int> feed(const unsigned char* data, std::size_t size);

private:
    unsigned char m_frame[3] = {};
    std::size_t m_have = 0;
    // Which level frame of a beep comes next: 0 the silence before it, 1 its
    // tone, 2 the silence after it.
    int m_step = 0;
};
