/*
 * Passes each pen change at once and restarts the count there, so 21 steady samples are dropped
 * before the next is kept.
 */
#include "TouchSampleFilter.h"

bool TouchSampleFilter::take(const ts_sample& sample)
{
    const bool pen = sample.pressure != 0;
    if (pen != m_pen) {
        m_pen = pen;
        m_steady = 0;
        return true;
    }
    if (m_steady == SteadyKept - 1) {
        m_steady = 0;
        return true;
    }
    ++m_steady;
    return false;
}
