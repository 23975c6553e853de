/*
 * Picks the mode by the start of the first argument, so "-Cloud2" also gives Cloud, while "-cloud"
 * falls through to Basic.
 */
#include "StartupMode.h"

#include <cstring>

XSystem::_xmode modeFromArguments(int argc, const char* const* argv)
{
    if (argc < 2 || !argv[1])
        return XSystem::Basic;
    const char* arg = argv[1];
    if (std::strncmp(arg, "-Basic", 6) == 0)
        return XSystem::Basic;
    if (std::strncmp(arg, "-Cloud", 6) == 0)
        return XSystem::Cloud;
    if (std::strncmp(arg, "-Velto", 6) == 0)
        return XSystem::Velto;
    return XSystem::Basic;
}
