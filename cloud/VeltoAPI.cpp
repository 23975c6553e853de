#include "VeltoAPI.h"

#include "HttpClient.h"
#include "MyDebug.h"

VeltoAPI* VeltoAPI::getInstance()
{
    static VeltoAPI* instance = new VeltoAPI();
    return instance;
}

VeltoAPI::VeltoAPI(QObject* parent)
    : QObject(parent)
    , http(new HttpClient(this))
{
    DBG_LOG << "ctor.";
}

VeltoAPI::~VeltoAPI()
{
    DBG_LOG << "dist";
}

bool VeltoAPI::busy()
{
    return dataRequestMode != 0;
}

void VeltoAPI::startDataRequest(int mode, QString str1, QString str2, QString str3)
{
    Q_UNUSED(str1)
    Q_UNUSED(str2)
    Q_UNUSED(str3)
    // Not built yet: refused the way a busy client refuses another mode.
    ERR_LOG << "Velto data requests are not built yet; refused" << mode;
    switch (mode) {
    case 1:
    case 2:
    case 3:
        Q_EMIT allUpdateFinish(mode, QStringLiteral("failed"));
        break;
    case 4:
    case 5:
    case 6:
        Q_EMIT finishedDakokuSending(-9999, 0);
        break;
    case 7:
        Q_EMIT finishedUpdateData(-9999);
        break;
    case 8:
        Q_EMIT finishedPutUserIDm(-9999);
        break;
    case 9:
        Q_EMIT finishedGetServiceName(-9999);
        break;
    case 10:
        Q_EMIT finishedFirmwareVersion(-9999, QString(), -1, QString());
        break;
    case 11:
        Q_EMIT finishedGetFirmware(-9999);
        break;
    case 12:
        Q_EMIT finishedGetHalvernShoukai(-9999);
        break;
    case 13:
        Q_EMIT finishedGetHalvernShift(-9999);
        break;
    default:
        ERR_LOG << "ありえない";
    }
}
