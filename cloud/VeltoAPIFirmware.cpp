/*
 * Checks that the service answers, asks for the current firmware's details and downloads the image
 * into a temporary file. The version reply leaves size, hash and address in members that the
 * download depends on, so it has to come first. The first two steps end through endStep, while the
 * download drives http directly and closes the request itself.
 */
#include "VeltoAPI.h"

#include "CloudLogText.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "VeltoAPISteps.h"
#include "VeltoReply.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

// Server check and firmware (request modes 9, 10 and 11).

using namespace VeltoAPISteps;

namespace
{

const QString kServiceLabel = QStringLiteral("バージョン情報取得");
const QString kVersionLabel = QStringLiteral("最新ファームウェアバージョン");

} // namespace

void VeltoAPI::getServiceName()
{
    postStep(
        receiving(kServiceLabel), QStringLiteral("/getServiceName"), &VeltoAPI::resGetServiceName);
}

void VeltoAPI::resGetServiceName(int ret, HttpClient* obj)
{
    // The name is only logged; the step's outcome is the transport result.
    readReply(ret, obj, [](const VeltoReply& reply) {
        DBG_LOG << "service_name:" << reply.text(QStringLiteral("service_name"));
    });
    endStep(
        ret, obj, received(kServiceLabel, ret), ret, QStringLiteral("バージョン情報取得 受信完了"));
}

void VeltoAPI::getFirmwareVersion()
{
    postStep(receiving(kVersionLabel), QStringLiteral("/getHalvernFirmwareInfo"),
        &VeltoAPI::resGetFirmwareVersion);
}

bool VeltoAPI::acceptableFirmwareUrl(const QString& url) const
{
    const QUrl address(url);
    const QUrl service(serviceUrl);
    // The hosts must be equal, so a subdomain of the service's host is refused. The test for an
    // empty host matters when serviceUrl has none either, since two empty hosts would compare
    // equal.
    return address.isValid() && address.scheme() == QLatin1String("https")
        && !address.host().isEmpty()
        && address.host().compare(service.host(), Qt::CaseInsensitive) == 0;
}

void VeltoAPI::resGetFirmwareVersion(int ret, HttpClient* obj)
{
    // Cleared before reading, so a failed reply cannot leave the details of an earlier one for
    // getFirmwareFile.
    firmwareVersion.clear();
    firmwareHash.clear();
    firmwareUrl.clear();
    firmwareSize = 0;
    readReply(ret, obj, [this](const VeltoReply& reply) {
        firmwareVersion = reply.text(QStringLiteral("version"));
        firmwareSize = reply.integer(QStringLiteral("size"));
        firmwareHash = reply.text(QStringLiteral("hash"));
        const QString url = reply.text(QStringLiteral("url"));
        // The terminal fetches its program only from its own service, over TLS.
        if (acceptableFirmwareUrl(url))
            firmwareUrl = url;
        else if (!url.isEmpty())
            ERR_LOG << "ファームウェアURL 不可" << CloudLogText::redactedUrl(url);
    });
    endStep(
        ret, obj, received(kVersionLabel, ret), ret, QStringLiteral("ファームウェア情報 受信完了"));
}

void VeltoAPI::getFirmwareFile()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("ファームウェア更新データ 受信中"));
    // Drops the connections left by earlier steps, so that finish reaches only the slot connected
    // below, and only once.
    disconnect(http, nullptr, this, nullptr);
    if (firmwareUrl.isEmpty()) {
        ERR_LOG << "ファームウェアURLなし";
        // Uses the normal reply slot with a failing result, so the file is removed and the end
        // signals go out as after a failed download.
        resGetFirmwareFile(-1, http);
        return;
    }
    connect(http, &HttpClient::finish, this, &VeltoAPI::resGetFirmwareFile);
    connect(http, &HttpClient::downProgress, this, &VeltoAPI::downloadProgress);
    // A file larger than the announced image is not the image.
    if (firmwareSize > 0)
        http->setNextReplyLimit(firmwareSize);
    http->httpRequest(HttpClient::GetToFile, firmwareUrl, {}, QString());
}

bool VeltoAPI::firmwareFileMatches() const
{
    QFile file(HttpClient::tempFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        ERR_LOG << "Open failed temp file!!";
        return false;
    }
    // An announced size of 0 or less is refused here, although the download then ran without a
    // limit.
    if (firmwareSize <= 0 || file.size() != firmwareSize) {
        ERR_LOG << "ファームウェア サイズ不一致" << QString::number(file.size()) << firmwareSize;
        return false;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file))
        return false;
    const QString digest = QString::fromLatin1(md5.result().toHex());
    // toHex gives lower-case digits, while the announced hash may be upper case or padded with
    // spaces. An empty hash never matches the 32 digits.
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
    // Also removes what an aborted transfer may have left behind.
    if (!ok)
        QFile::remove(HttpClient::tempFilePath());
    Q_EMIT apiInfo(dataRequestMode,
        ok ? QStringLiteral("ファームウェア更新データ 受信完了")
           : QStringLiteral("ファームウェア更新データ 受信失敗"));
    Q_EMIT finishedGetFirmware(ok ? 0 : NoAnswer);
    resultCode = NoAnswer;
    // Set to idle only after both signals, since apiInfo carries the mode.
    dataRequestMode = 0;
    http->endCycle();
}
