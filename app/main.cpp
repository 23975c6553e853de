#include "DBSetting.h"
#include "Form1Clock.h"
#include "HxRoot.h"
#include "MyDebug.h"
#include "SelfWatcher.h"
#include "StartupMode.h"
#include "XSystem.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <pthread.h>

static pthread_t SelfWatcher;

int main(int argc, char** argv)
{
    HxRoot::init();
    auto* app = new QCoreApplication(argc, argv);
    // Qt 5 already takes byte strings and translations as UTF-8; the locale
    // codec is the one left to fix.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));

    if (pthread_create(&SelfWatcher, nullptr, self_watcher, nullptr) != 0) {
        ERR_LOG << "SelfWatcher create fail";
        delete app;
        return -1;
    }

    XSystem::getInstance();
    XSystem::setSettingReader(static_cast<bool (*)(QString, int*)>(&DBSetting::getSetting));
    IFO_LOG << "アプリ:" << XSystem::applicationVersion() << ", シリアル:"
            << XSystem::termSerialNumber();

    XSystem::setMode(modeFromArguments(argc, argv));

    new Form1Clock(nullptr);
    return app->exec();
}
