// Vellum, the GUI server: draws the item lists the application sends on
// /tmp/vellum.uds and reports the touches of their areas.

#include "HxRoot.h"
#include "MainTask.h"
#include "Termination.h"
#include "VellumOptions.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{

// Under a platform root tslib's configuration and calibration are the root's,
// never the machine's own, unless the caller named them.
void rootTouchConfiguration()
{
    if (HxRoot::root().isEmpty())
        return;
    const struct {
        const char* variable;
        const char* path;
    } files[] = {{"TSLIB_CONFFILE", "/etc/ts.conf"}, {"TSLIB_CALIBFILE", "/etc/pointercal"}};
    for (const auto& f : files) {
        if (!std::getenv(f.variable))
            setenv(f.variable, hxPath(QString::fromLatin1(f.path)).toLocal8Bit().constData(), 1);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Lines, not blocks, when standard output is a log pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A client that goes away while a reply is written must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    HxRoot::init();
    parseVellumOptions(argc, argv);
    printVellumOptions();
    rootTouchConfiguration();

    QCoreApplication app(argc, argv);
    // SIGTERM (the platform, the run command) and SIGINT end the event loop,
    // so the server's socket file is removed on the way out.
    Termination::quitEventLoopOnSignals();
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::setCodecForLocale(utf8);

    auto* task = new MainTask(&app);
    const int status = app.exec();
    std::printf("stop requested, signal %d\n", Termination::receivedSignal());
    delete task;
    return status;
}
