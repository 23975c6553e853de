// The reader library's calls, played by the simulated reader.
#include "rcs956.h"
#include "rcs956_sim.h"

#include "SimControlServer.h"
#include "SimReader.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// The order of the members matters: `control` holds a reference to `reader`, and its destructor
// joins the serving thread. Declared last, it is destroyed first, so the reader outlives the
// thread that uses it.
struct SimDevice {
    explicit SimDevice(std::set<std::string> failing) : reader(std::move(failing)), control(reader) {}
    rcs956sim::SimReader reader;
    rcs956sim::SimControlServer control;
};

// Splits the variable at commas without trimming: "open,speed" names two steps, while "open,
// speed" names "open" and " speed", which matches no step. An unset variable gives an empty set.
std::set<std::string> failingSteps()
{
    std::set<std::string> steps;
    const char* env = std::getenv("HX_RCS956_FAIL");
    std::istringstream in(env ? env : "");
    for (std::string step; std::getline(in, step, ',');)
        steps.insert(step);
    return steps;
}

// A null handle and a handle whose `impl` is null give the same answer, so callers need one test
// for both.
SimDevice* device(rcs956_dev* dev)
{
    return dev ? static_cast<SimDevice*>(dev->impl) : nullptr;
}

// RCS956_TIMEOUT is the library's own number, not an errno value, so errno gets ETIMEDOUT while
// the caller still receives the library's number.
unsigned fail(unsigned error)
{
    errno = error == RCS956_TIMEOUT ? ETIMEDOUT : int(error);
    return error;
}

// A step named in HX_RCS956_FAIL fails; any call on a handle that is not open
// fails as a closed device would.
unsigned step(rcs956_dev* dev, const char* name)
{
    SimDevice* d = device(dev);
    if (!d)
        return fail(EBADF);
    return d->reader.stepFails(name) ? fail(RCS956_SIM_ERROR) : 0;
}

}  // namespace

extern "C" {

unsigned int rcs956_uart_open(rcs956_dev* dev, const char* port)
{
    if (!dev || !port)
        return fail(EINVAL);
    // Cleared before anything can fail, so that calls after a failed open answer EBADF. The old
    // value is not read: an open handle must be closed before it is opened again.
    dev->impl = nullptr;
    auto d = std::make_unique<SimDevice>(failingSteps());
    if (d->reader.stepFails("open"))
        return fail(RCS956_SIM_ERROR);
    if (const unsigned e = d->control.start(port))
        return fail(e);
    // From here the handle owns the device; on the earlier returns the unique_ptr destroys it.
    dev->impl = d.release();
    return 0;
}

unsigned int rcs956_close(rcs956_dev* dev)
{
    SimDevice* d = device(dev);
    if (!d)
        return fail(EBADF);
    // Deleting the device also stops the control thread and removes its socket file. Clearing
    // `impl` afterwards makes a second close return EBADF.
    delete d;
    dev->impl = nullptr;
    return 0;
}

unsigned int rcs956_set_speed(rcs956_dev* dev, unsigned int speed)
{
    if (const unsigned e = step(dev, "speed"))
        return e;
    // The speed is only checked against this list; nothing is stored.
    switch (speed) {
    case 9600: case 19200: case 38400: case 57600: case 115200: case 230400: case 460800:
        return 0;
    default:
        return fail(RCS956_SIM_BAD_SPEED);
    }
}

unsigned int rcs956_uart_initialize_device(rcs956_dev* dev, unsigned int)
{
    return step(dev, "init");
}

unsigned int rcs956_reset(rcs956_dev* dev, unsigned int)
{
    return step(dev, "reset");
}

unsigned int rcs956_get_firmware_version(rcs956_dev* dev, uint8_t* ic_type,
                                         uint16_t* firmware_version, unsigned int)
{
    if (const unsigned e = step(dev, "version"))
        return e;
    if (!ic_type || !firmware_version)
        return fail(EINVAL);
    *ic_type = RCS956_SIM_IC_TYPE;
    *firmware_version = RCS956_SIM_FIRMWARE_VERSION;
    return 0;
}

unsigned int rcs956_execute_command(rcs956_dev* dev, const uint8_t* command, uint32_t command_len,
                                    uint32_t max_reply_len, uint8_t* reply, uint32_t* reply_len,
                                    unsigned int)
{
    SimDevice* d = device(dev);
    if (!d)
        return fail(EBADF);
    if (!command || !reply || !reply_len)
        return fail(EINVAL);
    // execute() sets errno itself, so its result does not go through fail().
    return d->reader.execute(command, command_len, max_reply_len, reply, reply_len);
}

unsigned int rcs956_rf_off(rcs956_dev* dev, unsigned int)
{
    SimDevice* d = device(dev);
    if (!d)
        return fail(EBADF);
    // Only marks the trace; the cards stay in the field.
    d->reader.rfOff();
    return 0;
}

unsigned int rcs956_rf_on(rcs956_dev* dev, unsigned int)
{
    return device(dev) ? 0 : fail(EBADF);
}

unsigned int rcs956_ping(rcs956_dev* dev, unsigned int)
{
    return step(dev, "ping");
}

unsigned int rcs956_cancel_command(rcs956_dev* dev)
{
    return device(dev) ? 0 : fail(EBADF);
}

unsigned int rcs956_felica_command(rcs956_dev* dev, const uint8_t*, uint32_t, uint32_t,
                                   uint8_t*, uint32_t* reply_len, unsigned int)
{
    // The simulated cards hold no FeliCa data; the polling service never asks.
    if (!device(dev))
        return fail(EBADF);
    // The length is cleared so that a caller that ignores the error finds no reply bytes.
    if (reply_len)
        *reply_len = 0;
    return fail(RCS956_SIM_UNSUPPORTED);
}

unsigned int rcs956_set_dev_speed(rcs956_dev* dev, unsigned int speed, unsigned int)
{
    return rcs956_set_speed(dev, speed);
}

static unsigned int unsupported(rcs956_dev* dev)
{
    return device(dev) ? fail(RCS956_SIM_UNSUPPORTED) : fail(EBADF);
}

// The initialisers are matched by position. Several neighbouring slots share a signature
// (initialise, ping and reset), so swapping them would still compile and the header's size check
// would not notice.
const rcs956_drv_func rcs956_uart_basic_func = {
    "rcs956_uart",
    rcs956_uart_open,
    rcs956_close,
    rcs956_uart_initialize_device,
    rcs956_ping,
    rcs956_reset,
    rcs956_execute_command,
    rcs956_cancel_command,
    rcs956_felica_command,
    unsupported,
    unsupported,
    rcs956_rf_off,
    rcs956_rf_on,
    rcs956_set_dev_speed,
    rcs956_set_speed,
    nullptr,
    nullptr,
};

}  // extern "C"
