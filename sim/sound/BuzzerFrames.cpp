/*
 * Gathers bytes into three-byte frames and follows each beep's silence, tone and silence, keeping
 * a partial frame and the step between calls.
 */
#include "BuzzerFrames.h"

#include "ChirpdTool.h"

std::vector<int> BuzzerFrameDecoder::feed(const unsigned char* data, std::size_t size)
{
    std::vector<int> beeps;
    for (std::size_t i = 0; i < size; ++i) {
        m_frame[m_have++] = data[i];
        if (m_have < sizeof m_frame)
            continue;
        m_have = 0;
        if (m_frame[0] == dac_init_dt[0] && m_frame[1] == dac_init_dt[1]
            && m_frame[2] == dac_init_dt[2]) {
            // The tool started: a beep that another run left half done is over.
            m_step = 0;
            continue;
        }
        const DacFrame level = dacLevelFrame(m_frame[1]);
        if (m_frame[0] != level[0] || m_frame[2] != level[2])
            continue;
        // Only the middle frame of three counts: levels 0, 80, 0 give one beep of 80.
        if (m_step == 1)
            beeps.push_back(m_frame[1]);
        m_step = (m_step + 1) % 3;
    }
    return beeps;
}
