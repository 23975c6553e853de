#pragma once

class VeltoWarker;

// The Velto proxy the results and shift screens fetch through: the process's
// own, or one a test installs with a client of its own behind it.
class InquiryVelto
{
public:
    static VeltoWarker* proxy();
    // Null restores the process's proxy.
    static void setProxy(VeltoWarker* proxy);
};
