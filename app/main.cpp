#include "AlertsBentoPages.h"
#include "DB.h"
#include "DBSetting.h"
#include "FirmwareInstall.h"
#include "Form1Clock.h"
#include "HxRoot.h"
#include "InquiryPages.h"
#include "LocalSocketIpcServer.h"
#include "MaintenancePages.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "RegistrationPages.h"
#include "SelfWatcher.h"
#include "SettingsSystemPages.h"
#include "SettingsCommPages.h"
#include "StartupMode.h"
#include "Termination.h"
#include "XSystem.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

static pthread_t SelfWatcher;

int main(int argc, char** argv)
{
    HxRoot::init();
    // A peer that goes away while we write to it must not end the terminal.
    std::signal(SIGPIPE, SIG_IGN);
    auto* app = new QCoreApplication(argc, argv);
    Termination::quitEventLoopOnSignals();
    // Qt 5 already takes byte strings and translations as UTF-8; the locale
    // codec is the one left to fix.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));

    if (pthread_create(&SelfWatcher, nullptr, self_watcher, nullptr) != 0) {
        ERR_LOG << "SelfWatcher create fail";
        delete app;
        return -1;
    }

    // The process-wide objects, lowest layer first; each lives until the
    // process ends. The facade reads its settings from the store through the
    // seam installed here, before the facade's constructor needs them; from
    // memory while setting.db is unchanged, as several are read on every card.
    DB::getInstance();
    DB::restrictFileModes();
    XSystem::setSettingReader(&DBSetting::getCachedSetting);
    XSystem::getInstance();
    IFO_LOG << "アプリ:" << XSystem::applicationVersion() << ", シリアル:"
            << XSystem::termSerialNumber();

    XSystem::setMode(modeFromArguments(argc, argv));
    static const char* const modeNames[] = {"Basic", "Cloud", "Velto"};
    DBG_LOG << "動作モード:" << modeNames[XSystem::mode()];

    // A firmware image cut short by the last end of the program is of no use,
    // and as large as the image itself.
    FirmwareInstall::removeLeftover();

    MyTimer::getInstance();
    MyLabel::getInstance();
    // The screen folders add their pages to the switchboard (PageRegistry)
    // before the controller that opens them exists. The application object
    // owns the controller, so that it stays reachable for as long as the
    // process runs.
    registerInquiryPages();
    registerRegistrationPages();
    registerSettingsSystemPages();
    registerAlertsBentoPages();
    registerSettingsCommPages();
    registerMaintenancePages();
    new Form1Clock(app);
    const int status = app->exec();
    // A stop request ends the loop, or the hand-over to the wireless firmware
    // updater (signal 0).
    IFO_LOG << "stop requested, signal" << Termination::receivedSignal();
    LocalSocketIpcServer::closeAll();
    // The watchdog, the finger vein receiver and the cloud workers are still
    // running and use the singletons: leave without the static destructors
    // that would pull them from under those threads. Every stamp is already
    // committed; a worker's open transaction rolls back as after a power cut.
    std::fflush(nullptr);
    _exit(status);
}
