// hx_fvfinger: places and lifts fingers on the simulated finger vein sensor
// of the terminal below $HX_ROOT, and injects faults.
//
//   hx_fvfinger place-id 1     the finger whose template was uploaded as id 1
//   hx_fvfinger place          a finger the sensor does not know
//   hx_fvfinger lift
//   hx_fvfinger silence 1 | fail 0B 1 | status | templates
#include "FvSensorControl.h"
#include "FvSensorSim.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
            "Usage: %s place [<base64 vein>] | place-id <finger id> | lift | silence <n> |\n"
            "       fail <code hex> <n> | quality <q> | line busy|pass 0|1 | status | templates\n",
            argv[0]);
        return 2;
    }
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (line.empty() ? "" : " ") + std::string(argv[i]);
    const char* root = std::getenv("HX_ROOT");
    const std::string path = FvSensorSim::controlPath(root ? root : "");
    FvSensorControl sensor;
    if (!sensor.connectTo(path, 2000)) {
        std::fprintf(stderr, "No finger vein sensor at %s (is hx_fvsensor running with this HX_ROOT?)\n",
            path.c_str());
        return 1;
    }
    std::string reply;
    const bool ok = sensor.request(line, &reply);
    if (ok)
        std::printf("ok%s%s\n", reply.empty() ? "" : " ", reply.c_str());
    else
        std::printf("%s\n", reply.empty() ? "no answer" : reply.c_str());
    return ok ? 0 : 1;
}
