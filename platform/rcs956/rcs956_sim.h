/* The simulated reader behind rcs956.h on a development machine.
 *
 * The serial device named at open is the reader's control channel: the
 * library listens there on a local stream socket (owner only), through which
 * tests, the simulator's card tool (sim/nfc) or a person put cards into the
 * reader's field, take them out and make commands fail. One request a line,
 * one reply a line: "ok", "ok <data>" or "error <why>".
 *
 *   felica <IDm> <PMm> [n]   a FeliCa card enters the field (16 hex digits
 *                            each), in place of whatever was there
 *   typea <UID> [n]          a Type A card with a UID of 1 to 16 bytes
 *                            (2 to 32 hex digits)
 *   remove [n]               the field is empty
 *   then <one of the three>  comes into the field once the one before leaves
 *                            (at once when it has already left)
 *   fail timeout|other <k>   the next k commands fail (a time-out, or another
 *                            error), after those already queued
 *   pass <k>                 the next k commands, after those queued, succeed
 *   polls <k>                replies "ok <total>" once k more polling commands
 *                            have reached the reader
 *   status                   "ok polls=<n> commands=<n> firstpoll=<ms> rfconfig=<hex>"
 *   trace                    "ok <letters>" since the last trace: F a FeliCa
 *                            poll, A a Type A poll, x a failed polling command,
 *                            | the field switched off
 *
 * With n, a card stays for n polls that find it (polls for the other kind of
 * card pass it by), an empty field for n polls of any kind; then it makes way
 * for the next "then" (an empty field when none is queued). Without n it
 * stays until replaced. firstpoll is the monotonic
 * clock (CLOCK_MONOTONIC) in milliseconds when the first polling command
 * arrived, -1 before. rfconfig is the RF configuration frame last received.
 *
 * A program's start-up cannot be reached through the channel in time, so
 * failures of its steps come from the environment: HX_RCS956_FAIL holds a
 * comma-separated list of open, speed, init, reset, version, regread,
 * rfconfig and ping; each named step fails with RCS956_SIM_ERROR. The driver
 * table's calls that the simulated reader does not play (the FeliCa command,
 * the two unsupported slots) fail with RCS956_SIM_UNSUPPORTED. */
#ifndef HX_RCS956_SIM_H
#define HX_RCS956_SIM_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* The simulated reader's identity. */
    RCS956_SIM_IC_TYPE = 0x33,
    RCS956_SIM_FIRMWARE_VERSION = 0x01b7,
    /* The error number of a failed step or of "fail other". */
    RCS956_SIM_ERROR = 5,
    /* A speed the serial line does not have. */
    RCS956_SIM_BAD_SPEED = 22,
    /* A call of the driver table the simulated reader does not play. */
    RCS956_SIM_UNSUPPORTED = 95
};

#ifdef __cplusplus
}
#endif

#endif
