// hx_fvsensor: the finger vein sensor of the simulated terminal. It appears
// at $HX_ROOT/dev/ttySC1 (a pseudo-terminal) for Dactyld and takes fingers
// and faults through its control channel $HX_ROOT/sim/fvsensor.sock
// (hx_fvfinger). Its templates are kept in $HX_ROOT/sim/fvsensor-flash, so a
// sensor started again after a crash still holds them. Runs until it is
// stopped.
#include "FvSensorSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main()
{
    const char* root = std::getenv("HX_ROOT");
    if (!root || !*root) {
        std::fprintf(stderr, "HX_ROOT must name the simulated terminal's root\n");
        return 2;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    FvSensorSim::Options options;
    options.root = root;
    options.flashFile = std::string(root) + "/sim/fvsensor-flash";
    FvSensorSim sensor(options);
    if (!sensor.start()) {
        std::fprintf(stderr, "hx_fvsensor: %s\n", sensor.error().c_str());
        return 1;
    }
    std::printf("Finger vein sensor at %s, control at %s\n", FvSensorSim::portPath(root).c_str(),
        FvSensorSim::controlPath(root).c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&set, &signal);
    sensor.stop();
    return 0;
}
