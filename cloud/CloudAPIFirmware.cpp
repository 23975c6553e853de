/*
 * Runs three requests against the cloud service: a server check, the newest firmware version and
 * the firmware image. Each public call hands runOrQueue the work and a way to report "-9999"; the
 * work then goes through a token reply and the reply of the operation itself. The outcome leaves
 * as a code string in the operation's finished signal, "0" meaning success. The version reply
 * leaves the announced size and digest in firmwareSize and firmwareHash, and the downloaded image
 * is checked against them, so the version has to be fetched before the image.
 */
#include "CloudAPI.h"

#include "CloudLogText.h"
#include "CloudReplies.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "SoapMessage.h"
#include "SoapReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

// Server check and firmware: direct operations, one at a time beside the
// data request.

// ---- Server check and firmware ------------------------------------------------------------------

void CloudAPI::getServiceName()
{
    runOrQueue([this] { doGetServiceName(); },
        [this] { Q_EMIT finishedGetServiceName(QStringLiteral("-9999")); });
}

void CloudAPI::doGetServiceName()
{
    m_running = true;
    startOperation(QStringLiteral("クラウドサーババージョン"), &CloudAPI::resGetServiceName);
}

void CloudAPI::resGetServiceName(int ret, HttpClient* obj)
{
    if (directTokenFailed(
            ret, obj, [this](const QString& code) { Q_EMIT finishedGetServiceName(code); }))
        return;
    postOperation(QStringLiteral("GetServiceName"), keyAndToken(), &CloudAPI::resGetServiceName2,
        HttpClient::Post);
}

void CloudAPI::resGetServiceName2(int ret, HttpClient* obj)
{
    // Drops every connection from http to this object, so the next operation's signals reach only
    // the handlers it connects itself.
    disconnect(http, nullptr, this, nullptr);
    // Stands unless a reply is read below, so a transport failure is reported as "-9999" too.
    resultCode = QStringLiteral("-9999");
    if (ret == 0) {
        SoapReader reader;
        reader.read(*obj->getRecvData(), {});
        // "0" only for a whole reply; the service's own code otherwise.
        resultCode = reader.accepted() ? QStringLiteral("0") : reader.failureText();
        info(QStringLiteral("クラウドサーババージョン 受信完了"));
    } else {
        info(QStringLiteral("クラウドサーババージョン 受信失敗"));
    }
    // The signal carries a local copy, because a slot that starts another request could change
    // resultCode while the signal is still being delivered.
    const QString code = resultCode;
    endDirectOperation();
    Q_EMIT finishedGetServiceName(code);
}

void CloudAPI::getFirmwareVersion()
{
    runOrQueue([this] { doGetFirmwareVersion(); },
        [this] {
            Q_EMIT finishedFirmwareVersion(QStringLiteral("-9999"), QString(), 0, QString());
        });
}

void CloudAPI::doGetFirmwareVersion()
{
    m_running = true;
    // Cleared before the request, so that after a token failure no older version's values remain;
    // with 0 and an empty hash firmwareReplyMatches accepts no image.
    firmwareSize = 0;
    firmwareHash.clear();
    startOperation(
        QStringLiteral("最新ファームウェアバージョン"), &CloudAPI::resGetFirmwareVersion);
}

void CloudAPI::resGetFirmwareVersion(int ret, HttpClient* obj)
{
    if (directTokenFailed(ret, obj, [this](const QString& code) {
            Q_EMIT finishedFirmwareVersion(code, QString(), 0, QString());
        }))
        return;
    postOperation(QStringLiteral("GetFirmwareVersion"), keyAndToken(),
        &CloudAPI::resGetFirmwareVersion2, HttpClient::Post);
}

void CloudAPI::resGetFirmwareVersion2(int ret, HttpClient* obj)
{
    disconnect(http, nullptr, this, nullptr);
    resultCode = QStringLiteral("-9999");
    CloudReplies::Firmware firmware;
    if (ret == 0) {
        const CloudReplies::Reply<CloudReplies::Firmware> reply
            = CloudReplies::firmwareVersion(*obj->getRecvData());
        resultCode = reply.reader.accepted() ? QStringLiteral("0") : reply.reader.failureText();
        // Only an accepted reply fills the record; otherwise the default one goes into the members
        // and the signal.
        if (reply.reader.accepted())
            firmware = reply.records;
        info(QStringLiteral("最新ファームウェアバージョン 受信完了"));
    } else {
        info(QStringLiteral("最新ファームウェアバージョン 受信失敗"));
    }
    // What the download is checked against.
    firmwareSize = firmware.size;
    firmwareHash = firmware.hash;
    const QString code = resultCode;
    endDirectOperation();
    Q_EMIT finishedFirmwareVersion(code, firmware.version, firmware.size, firmware.hash);
}

void CloudAPI::getFirmwareFile()
{
    runOrQueue([this] { doGetFirmwareFile(); },
        [this] { Q_EMIT finishedGetFirmware(QStringLiteral("-9999")); });
}

void CloudAPI::doGetFirmwareFile()
{
    m_running = true;
    // The image comes with the digest that checks it: in clear, whoever is on
    // the way could send both, so the terminal's program travels only over
    // verified TLS.
    if (QUrl(m_serviceUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        ERR_LOG << "ファームウェア 暗号化されない通信のため受信しない"
                << CloudLogText::redactedUrl(m_serviceUrl);
        // An image left from an earlier download is removed as well, so after this refusal the
        // updater finds none.
        QFile::remove(HttpClient::tempFilePath());
        info(QStringLiteral("ファームウェア更新データ 受信失敗"));
        // m_running is already true here, so this early way out has to end the operation itself
        // before it reports.
        endDirectOperation();
        Q_EMIT finishedGetFirmware(QStringLiteral("-9999"));
        return;
    }
    startOperation(QStringLiteral("ファームウェア更新データ"), &CloudAPI::resGetFirmwareFile);
}

void CloudAPI::resGetFirmwareFile(int ret, HttpClient* obj)
{
    if (directTokenFailed(
            ret, obj, [this](const QString& code) { Q_EMIT finishedGetFirmware(code); }))
        return;
    connectFinish(&CloudAPI::resGetFirmwareFile2);
    // The general disconnect in resGetFirmwareFile2 ends this connection too; without it a second
    // download would report its progress twice.
    connect(http, &HttpClient::downProgress, this, &CloudAPI::downloadProgress);
    const QString op = QStringLiteral("GetFirmwareFile");
    // The announced image in Base64 (with a line break every 76 characters at
    // most) and its envelope: a larger reply is not the image.
    if (firmwareSize > 0) {
        // Base64 makes 4 characters of every 3 bytes, rounded up: 1000000 bytes give 1333336
        // characters. A 38th of that, 35087, allows two line break characters per 76, and 65536 is
        // left for the envelope, so the limit is 1433959. The cast comes before the addition to
        // keep the sum out of int range.
        const qint64 base64 = (qint64(firmwareSize) + 2) / 3 * 4;
        http->setNextReplyLimit(base64 + base64 / 38 + 65536);
    }
    http->httpRequest(HttpClient::PostToFile, m_serviceUrl, SoapMessage::headers(m_serviceUrl, op),
        SoapMessage::envelope(m_serviceUrl, op, keyAndToken()));
}

void CloudAPI::resGetFirmwareFile2(int ret, HttpClient* obj)
{
    Q_UNUSED(obj)
    disconnect(http, nullptr, this, nullptr);
    // Has to be set before firmwareReplyMatches runs, since that may replace it with the service's
    // own code.
    resultCode = QStringLiteral("-9999");
    if (ret == 0 && firmwareReplyMatches()) {
        resultCode = QStringLiteral("0");
        info(QStringLiteral("ファームウェア更新データ 受信完了"));
    } else {
        // Not the announced image: nothing is kept for the updater.
        QFile::remove(HttpClient::tempFilePath());
        info(QStringLiteral("ファームウェア更新データ 受信失敗"));
    }
    const QString code = resultCode;
    endDirectOperation();
    Q_EMIT finishedGetFirmware(code);
}

// Reads the saved reply once as a stream and returns true only if the XML is whole, the service's
// result is 0 and the decoded image has the announced size and MD5. It can also change resultCode
// when it returns false.
bool CloudAPI::firmwareReplyMatches()
{
    QFile file;
    if (!openReplyFile(&file)) {
        ERR_LOG << "Open Failed " << HttpClient::tempFilePath();
        return false;
    }
    // The image is Base64 in "firmware_data"; it is decoded piece by piece
    // into the digest, never held whole.
    QXmlStreamReader xml(&file);
    QCryptographicHash md5(QCryptographicHash::Md5);
    qint64 size = 0;
    QByteArray pending;
    bool inData = false;
    bool sawData = false;
    bool decodeOk = true;
    bool inResult = false;
    QString result;
    bool hasResult = false;
    // Decodes whole groups of four characters and keeps the rest: of 10 pending characters 8 are
    // decoded and 2 wait for more text. With last set, everything left is decoded. An invalid
    // character clears decodeOk, which ends the loop.
    const auto decode = [&](bool last) {
        const int whole = last ? pending.size() : pending.size() - pending.size() % 4;
        if (whole <= 0)
            return;
        const QByteArray::FromBase64Result r = QByteArray::fromBase64Encoding(
            pending.left(whole), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) {
            decodeOk = false;
        } else {
            md5.addData(r.decoded);
            size += r.decoded.size();
        }
        pending.remove(0, whole);
    };
    while (!xml.atEnd() && decodeOk) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        ++selftick;
        if (token == QXmlStreamReader::StartElement) {
            // Both flags are set anew at every start tag, so a child element ends the collecting
            // of its parent's text.
            inData = xml.name() == QLatin1String("firmware_data");
            sawData = sawData || inData;
            inResult = xml.name() == QLatin1String("result");
            if (inResult)
                result.clear();
        } else if (token == QXmlStreamReader::Characters) {
            if (inData) {
                // White space is dropped because the strict decoding would reject the line breaks.
                for (const QChar c : xml.text()) {
                    if (!c.isSpace())
                        pending.append(char(c.unicode()));
                }
                decode(false);
            } else if (inResult) {
                result += xml.text();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (inData)
                decode(true);
            if (inResult)
                hasResult = true;
            inData = false;
            inResult = false;
        }
    }
    // atEnd() is also true after an error, so a reply cut short leaves the loop normally and shows
    // only in hasError().
    const bool whole = !xml.hasError() && decodeOk;
    result = result.trimmed();
    bool numeric = false;
    // toInt() gives 0 for text that is no number; without the numeric flag an empty result would
    // pass as success.
    const int code = result.toInt(&numeric);
    const QString hash = QString::fromLatin1(md5.result().toHex());
    const bool matches = whole && hasResult && numeric && code == 0 && sawData && firmwareSize > 0
        && !firmwareHash.isEmpty() && size == firmwareSize
        && hash.compare(firmwareHash, Qt::CaseInsensitive) == 0;
    if (!matches) {
        ERR_LOG << "ファームウェア 不一致" << (whole ? QString() : xml.errorString()) << result
                << int(size) << firmwareSize << (hash == firmwareHash.toLower());
        // A refusal by the service is reported with its own code, while a wrong size or digest
        // keeps "-9999".
        if (hasResult && numeric && code != 0)
            resultCode = result;
    }
    return matches;
}
