#include "Form1ClockShared.h"

#include "CloudAPI.h"
#include "CloudWarker.h"
#include "DBSetting.h"
#include "Form1Clock.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"

#include <cstdio>
#include <unistd.h>

namespace form1clock
{

namespace
{

CloudWarker* g_cloudProxy = nullptr;
CloudAPI* g_cloudClient = nullptr;
VeltoWarker* g_veltoProxy = nullptr;
VeltoAPI* g_veltoClient = nullptr;

void exitNow(int code)
{
    // The daily reboot: the power-off program is on its way; nothing of this
    // process needs an orderly end (the database files are closed between
    // queries), and the other threads must not run destructors under us.
    std::fflush(nullptr);
    ::_exit(code);
}
Form1Clock::ExitHandler g_exit = &exitNow;

} // namespace

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

QString tf(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A setting read with a default for a row that cannot be read.
int settingOr(const char* jname, int fallback)
{
    int v = fallback;
    if (!DBSetting::getSetting(L(jname), &v))
        return fallback;
    return v;
}

int settingOr(const QString& jname, int fallback)
{
    int v = fallback;
    if (!DBSetting::getSetting(jname, &v))
        return fallback;
    return v;
}

const char* const kLockFile = "/tmp/halvernx.lock";
const char* const kUnlockFile = "/tmp/halvernx.unlock";
const char* const kFingerUpdateFile = "/tmp/finger.update";

const FaceLayout kFace[3] = {
    {{405, 27}, {454, 95}, {70, 55}, {153, 55}, {235, 52}, {276, 55}, {359, 55}, 25, {474, 63},
        {499, 100}, {504, 69}, {529, 106}, {29, 188}, {300, 195}, {477, 196}},
    {{55, 35}, {424, 39}, {270, 29}, {297, 29}, {324, 28}, {340, 29}, {367, 29}, 15, {480, 35},
        {495, 35}, {510, 41}, {525, 41}, {29, 74}, {300, 80}, {477, 83}},
    {{40, 60}, {470, 58}, {190, 35}, {246, 35}, {300, 35}, {330, 35}, {384, 35}, 15, {490, 33},
        {500, 62}, {520, 39}, {530, 68}, {29, 124}, {300, 130}, {477, 133}},
};

// First row y and rows of the stamp grid of designs 0 and 1.
int firstRowY(int design)
{
    return design == 1 ? 114 : 230;
}
int gridRows(int design)
{
    return design == 1 ? 4 : 2;
}

// The identification popups' frames.
QString identificationFrame(int pageCode)
{
    switch (pageCode) {
    case 1:
        return L("個人別勤務照会");
    case 2:
        return L("個人別実績照会");
    case 3:
        return L("個人別打刻照会");
    case 9:
        return L("シフト確認");
    case 21:
        return L("アラート個人");
    default:
        return QString();
    }
}

CloudWarker* cloudProxy()
{
    return g_cloudProxy ? g_cloudProxy : CloudWarker::getInstance();
}
CloudAPI* cloudClient()
{
    return g_cloudClient ? g_cloudClient : CloudAPI::getInstance();
}
VeltoWarker* veltoProxy()
{
    return g_veltoProxy ? g_veltoProxy : VeltoWarker::getInstance();
}
VeltoAPI* veltoClient()
{
    return g_veltoClient ? g_veltoClient : VeltoAPI::getInstance();
}

void exitProcess(int code)
{
    g_exit(code);
}

} // namespace form1clock

using namespace form1clock;

void Form1Clock::setCloudClients(CloudWarker* proxy, CloudAPI* client)
{
    g_cloudProxy = proxy;
    g_cloudClient = client;
}

void Form1Clock::setVeltoClients(VeltoWarker* proxy, VeltoAPI* client)
{
    g_veltoProxy = proxy;
    g_veltoClient = client;
}

CloudWarker* Form1Clock::cloudProxyInUse()
{
    return cloudProxy();
}

VeltoWarker* Form1Clock::veltoProxyInUse()
{
    return veltoProxy();
}

CloudAPI* Form1Clock::cloudClientInUse()
{
    return cloudClient();
}

VeltoAPI* Form1Clock::veltoClientInUse()
{
    return veltoClient();
}

void Form1Clock::setExitHandler(ExitHandler handler)
{
    g_exit = handler ? handler : &exitNow;
}
