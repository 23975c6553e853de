// hxcrd: the magnetic card reader's service. Takes the characters of the
// reader's device (default /dev/hx_cr, below HX_ROOT on a development
// machine) and sends one "<magcard>" message per swipe to the application's
// socket /tmp/magcard.uds.
#include "HxRoot.h"
#include "HxcrDriver.h"
#include "HxcrFrame.h"
#include "HxcrQueue.h"
#include "HxcrService.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    HxRoot::init();
    // Lines go out as they are printed, also into a pipe or the logger.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const char* device = argc > 1 ? argv[1] : "/dev/hx_cr";
    static hxcr_queue queue(1024);
    if (setup_hxcr_drv(hxPath(QString::fromLocal8Bit(device)).toLocal8Bit().toStdString(), queue)
        != 0) {
        std::perror(device);
        return -1;
    }

    user_hxcr hxcr;
    hxcrInit(hxcr, HxcrPollMs);
    const std::string socketPath
        = hxPath(QStringLiteral("/tmp/magcard.uds")).toLocal8Bit().toStdString();
    std::string text;
    for (;;) {
        hxcrdPoll(hxcr, queue, text, socketPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(hxcr.pollMs));
    }
}
