#include "VeltoAPI.h"

#include "CloudLogText.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "VeltoJson.h"
#include "VeltoReply.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

// Server check and firmware (request modes 9, 10 and 11).

// ---- Server check and firmware ---------------------------------------------------

void VeltoAPI::getServiceName()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("バージョン情報取得 受信中"));
    post(QStringLiteral("/getServiceName"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetServiceName);
}

void VeltoAPI::resGetServiceName(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret == 0) {
        const VeltoReply reply(*obj->getRecvData());
        resultCode = reply.result();
        DBG_LOG << "this->resultCode:" << resultCode << reply.text(QStringLiteral("service_name"));
    }
    Q_EMIT apiInfo(dataRequestMode,
        ret == 0 ? QStringLiteral("バージョン情報取得 受信完了")
                 : QStringLiteral("バージョン情報取得 受信失敗"));
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, QStringLiteral("バージョン情報取得 受信完了"));
}

void VeltoAPI::getFirmwareVersion()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("最新ファームウェアバージョン 受信中"));
    post(QStringLiteral("/getHalvernFirmwareInfo"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetFirmwareVersion);
}

bool VeltoAPI::acceptableFirmwareUrl(const QString& url) const
{
    const QUrl address(url);
    const QUrl service(serviceUrl);
    return address.isValid() && address.scheme() == QLatin1String("https")
        && !address.host().isEmpty()
        && address.host().compare(service.host(), Qt::CaseInsensitive) == 0;
}

void VeltoAPI::resGetFirmwareVersion(int ret, HttpClient* obj)
{
    firmwareVersion.clear();
    firmwareHash.clear();
    firmwareUrl.clear();
    firmwareSize = 0;
    resultCode = NoAnswer;
    if (ret == 0) {
        const VeltoReply reply(*obj->getRecvData());
        if (reply.isObject()) {
            resultCode = reply.result();
            firmwareVersion = reply.text(QStringLiteral("version"));
            firmwareSize = reply.integer(QStringLiteral("size"));
            firmwareHash = reply.text(QStringLiteral("hash"));
            const QString url = reply.text(QStringLiteral("url"));
            // The terminal fetches its program only from its own service, over TLS.
            if (acceptableFirmwareUrl(url))
                firmwareUrl = url;
            else if (!url.isEmpty())
                ERR_LOG << "ファームウェアURL 不可" << CloudLogText::redactedUrl(url);
        }
        DBG_LOG << "this->resultCode:" << resultCode;
    }
    Q_EMIT apiInfo(dataRequestMode,
        ret == 0 ? QStringLiteral("最新ファームウェアバージョン 受信完了")
                 : QStringLiteral("最新ファームウェアバージョン 受信失敗"));
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, QStringLiteral("ファームウェア情報 受信完了"));
}

void VeltoAPI::getFirmwareFile()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("ファームウェア更新データ 受信中"));
    disconnect(http, nullptr, this, nullptr);
    if (firmwareUrl.isEmpty()) {
        ERR_LOG << "ファームウェアURLなし";
        resGetFirmwareFile(-1, http);
        return;
    }
    connect(http, &HttpClient::finish, this, &VeltoAPI::resGetFirmwareFile);
    connect(http, &HttpClient::downProgress, this, &VeltoAPI::downloadProgress);
    http->httpRequest(HttpClient::GetToFile, firmwareUrl, {}, QString());
}

bool VeltoAPI::firmwareFileMatches() const
{
    QFile file(HttpClient::tempFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        ERR_LOG << "Open failed temp file!!";
        return false;
    }
    if (firmwareSize <= 0 || file.size() != firmwareSize) {
        ERR_LOG << "ファームウェア サイズ不一致" << QString::number(file.size()) << firmwareSize;
        return false;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file))
        return false;
    const QString digest = QString::fromLatin1(md5.result().toHex());
    if (digest.compare(firmwareHash.trimmed(), Qt::CaseInsensitive) != 0) {
        ERR_LOG << "ファームウェア MD5不一致" << digest << firmwareHash;
        return false;
    }
    return true;
}

void VeltoAPI::resGetFirmwareFile(int ret, HttpClient* obj)
{
    Q_UNUSED(obj)
    disconnect(http, nullptr, this, nullptr);
    // Only an image of the announced size and digest stays for the updater.
    const bool ok = ret == 0 && firmwareFileMatches();
    if (!ok)
        QFile::remove(HttpClient::tempFilePath());
    Q_EMIT apiInfo(dataRequestMode,
        ok ? QStringLiteral("ファームウェア更新データ 受信完了")
           : QStringLiteral("ファームウェア更新データ 受信失敗"));
    Q_EMIT finishedGetFirmware(ok ? 0 : NoAnswer);
    resultCode = NoAnswer;
    dataRequestMode = 0;
}
