#pragma once

#include <QtGlobal>

// How much more memory this process held at its peak than when the
// measurement started, in kB.
//
// Plainly built, that is the peak of the resident size (VmHWM, restarted at
// start()) beyond the resident size at start(). Under a sanitizer the
// resident size also holds the sanitizer's own memory, which grows with every
// block allocated even when the program frees it at once (AddressSanitizer
// keeps freed blocks in a quarantine of up to 256 MB): there it is the peak of
// the heap the program holds, as the sanitizer's allocator counts it, beyond
// what it held at start(), so a bound means the same in both builds.
class PeakMemory
{
public:
    // False when the measurement cannot be made here.
    bool start();
    qint64 growthKb() const;

private:
    qint64 m_startKb = 0;
};
