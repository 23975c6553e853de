// Nfcwatch: the contactless card reader's polling service, started by the
// platform's start-up.
#include "HxRoot.h"
#include "Nfcwatch.h"
#include "NfcwatchSettings.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    HxRoot::init();
    NfcwatchSettings settings;
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (parseCommandLine(words, &settings) == CommandLine::Usage) {
        std::fputs(usageText(argv[0]).c_str(), stdout);
        std::fflush(stdout);
        return -1;
    }
    Nfcwatch service(settings);
    return service.polling_rcs956();
}
