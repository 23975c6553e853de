#pragma once

#include <tslib.h>

// What the touch reader keeps of the panel's stream: every change between pen
// up and pen down, and one steady sample in 22, so that a held finger still
// reaches the long press while the queue stays small.
class TouchSampleFilter
{
public:
    // The steady sample that is kept: the 22nd in a row.
    static constexpr int SteadyKept = 22;

    // True when the sample is to be queued.
    bool take(const ts_sample& sample);

private:
    bool m_pen = false;
    int m_steady = 0;
};
