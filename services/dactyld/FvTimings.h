#pragma once

// The waits of the finger vein service. The program runs with these
// defaults; tests of the library shorten them.
struct FvTimings {
    int startupTimeoutMs = 1000; // each serial wait during start-up
    int timeoutMs = 10000; // each serial wait from the link set-up on
    int pollMs = 10; // a waiting command polls the sensor's reply this often...
    int polls = 1000; // ...this many times at most
    int resetPulseMs = 10; // reset line low
    int resetSettleMs = 1000; // after the reset line went high again
    int statusFirstMs = 1000; // status thread: before it switches the LEDs off
    int statusPeriodMs = 200; // status thread: between two polls of the lines
    int sendFailPauseMs = 2000; // serial worker: after a command could not be sent
    int queueSendMs = 5000; // a reply or status message waits this long on a full queue
};
