#include "CloudAPI.h"

#include "HttpClient.h"
#include "MyDebug.h"

CloudAPI* CloudAPI::getInstance()
{
    static CloudAPI* instance = new CloudAPI();
    return instance;
}

CloudAPI::CloudAPI(QObject* parent)
    : QObject(parent)
    , http(new HttpClient(this))
{
    DBG_LOG << "ctor.";
}

CloudAPI::~CloudAPI()
{
    DBG_LOG << "dist";
}

bool CloudAPI::busy() const
{
    return dataRequestMode != 0;
}

// Not built yet: each request is refused the way a busy client refuses it.

void CloudAPI::startDataRequest(quint8 mode)
{
    ERR_LOG << "SOAP data requests are not built yet; refused" << int(mode);
    if (mode == 4 || mode == 5)
        Q_EMIT finishedDakokuSending(QStringLiteral("-9999"), 0);
    else
        Q_EMIT allUpdateFinish(mode, QStringLiteral("failed"));
}

void CloudAPI::putUserIDm(int id, QString idm, QString date)
{
    Q_UNUSED(id)
    Q_UNUSED(idm)
    Q_UNUSED(date)
    ERR_LOG << "PutUserIDm is not built yet; refused";
    Q_EMIT finishedPutUserIDm(QStringLiteral("-9999"));
}

void CloudAPI::getServiceName()
{
    ERR_LOG << "GetServiceName is not built yet; refused";
    Q_EMIT finishedGetServiceName(QStringLiteral("-9999"));
}

void CloudAPI::getFirmwareVersion()
{
    ERR_LOG << "GetFirmwareVersion is not built yet; refused";
    Q_EMIT finishedFirmwareVersion(QStringLiteral("-9999"), QString(), 0, QString());
}

void CloudAPI::getFirmwareFile()
{
    ERR_LOG << "GetFirmwareFile is not built yet; refused";
    Q_EMIT finishedGetFirmware(QStringLiteral("-9999"));
}
