#include "VeltoAPI.h"

#include "CloudLogText.h"
#include "DB.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyDebug.h"
#include "VeltoJson.h"
#include "VeltoReply.h"
#include "XSystem.h"

#include <QFileInfo>
#include <QVector>

namespace
{

// The status texts with which the steps end and on which the cascade goes on.
const QString kTokenOk = QStringLiteral("トークン取得 成功");
const QString kTokenFailed = QStringLiteral("トークン取得 失敗");
const QString kStampResume = QStringLiteral("打刻データ 送信再開");
const QString kUpdateOk = QStringLiteral("データ更新日時 受信成功");
const QString kUpdateFailed = QStringLiteral("データ更新日時 受信失敗");
const QString kStampOk = QStringLiteral("打刻データ 送信成功");
const QString kStampDone = QStringLiteral("打刻データ 送信完了");
const QString kStampFailed = QStringLiteral("打刻データ 送信失敗");
const QString kStampTokenTimeout = QStringLiteral("打刻データ トークンタイムアウト");
const QString kReportDone = QStringLiteral("ハルバーン状態 送信完了");
const QString kIdmDone = QStringLiteral("ユーザーIDm情報更新 完了");

// The tags of the eight downloads of the update list.
const QStringList& downloadTags()
{
    static const QStringList tags = {
        QStringLiteral("ハルバーンユーザー 受信完了"),
        QStringLiteral("グループマスター 受信完了"),
        QStringLiteral("ハルバーン運用設定 受信完了"),
        QStringLiteral("通信周期情報 受信完了"),
        QStringLiteral("パネルデータ 受信完了"),
        QStringLiteral("チャイム設定データ 受信完了"),
        QStringLiteral("アラートデータ 受信完了"),
        QStringLiteral("掲示板データ 受信完了"),
    };
    return tags;
}

const QString kJsonHeader = QStringLiteral("Content-Type: application/json; charset=utf-8");

// The report carries at most this many setting and chime entries.
constexpr int kInfoRoom = 512;

QString settingText(const char* jname)
{
    QString value;
    DBSetting::getSettingText(QString::fromUtf8(jname), &value);
    return value;
}

} // namespace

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
    XSystem::getVeltoInfo(&serviceUrl, &clientKey);
    if (serviceUrl.isEmpty())
        serviceUrl = settingText("ヴェルト既定URL");
    if (clientKey.isEmpty()) {
        const QString serial = XSystem::termSerialNumber();
        if (serial == QStringLiteral("未設定")) {
            clientKey = settingText("ヴェルトテストキー");
        } else {
            clientKey = settingText("ヴェルトキー接頭辞")
                + QStringLiteral("%1").arg(serial.toLongLong(), 5, 10, QLatin1Char('0'));
        }
    }
    IFO_LOG << "ヴェルトURL:" << CloudLogText::redactedUrl(serviceUrl);
    // The key is a credential of this terminal: the log says only whether one is set.
    IFO_LOG << "ヴェルトKEY:" << (clientKey.isEmpty() ? "未設定" : "設定済み");
    connect(this, &VeltoAPI::receiveFinish, this, &VeltoAPI::recieveCB, Qt::DirectConnection);
}

VeltoAPI::~VeltoAPI()
{
    DBG_LOG << "dist";
}

int VeltoAPI::periodicRequestMode(bool shotFlag, uint unsentCount)
{
    if (!shotFlag)
        return 3;
    return unsentCount > 0 ? 2 : 0;
}

bool VeltoAPI::busy()
{
    return dataRequestMode != 0;
}

// ---- Requests ----------------------------------------------------------------

void VeltoAPI::refuse(int mode)
{
    switch (mode) {
    case 1:
    case 2:
    case 3:
        Q_EMIT allUpdateFinish(mode, QStringLiteral("failed"));
        break;
    case 4:
    case 5:
    case 6:
        Q_EMIT finishedDakokuSending(NoAnswer, 0);
        break;
    case 7:
        Q_EMIT finishedUpdateData(NoAnswer);
        break;
    case 8:
        Q_EMIT finishedPutUserIDm(NoAnswer);
        break;
    case 9:
        Q_EMIT finishedGetServiceName(NoAnswer);
        break;
    case 10:
        Q_EMIT finishedFirmwareVersion(NoAnswer, QString(), -1, QString());
        break;
    case 11:
        Q_EMIT finishedGetFirmware(NoAnswer);
        break;
    case 12:
        Q_EMIT finishedGetHalvernShoukai(NoAnswer);
        break;
    case 13:
        Q_EMIT finishedGetHalvernShift(NoAnswer);
        break;
    default:
        ERR_LOG << "ありえない" << mode;
    }
}

void VeltoAPI::startDataRequest(int mode, QString str1, QString str2, QString str3)
{
    const int running = dataRequestMode;
    if (running != 0) {
        ERR_LOG << "リクエスト実行中のためエラー" << mode << running;
        if (mode == running) {
            DBG_LOG << "同じリクエストのため無視";
            return;
        }
        refuse(mode);
        return;
    }
    if (mode < 1 || mode > 13) {
        ERR_LOG << "ありえない" << mode;
        return;
    }
    if (mode >= 9) {
        // The server check, the firmware operations and the inquiry and shift
        // downloads are not built yet: refused at once, nothing is sent.
        ERR_LOG << "未対応のリクエスト" << mode;
        refuse(mode);
        return;
    }

    IFO_LOG << "データリクエスト開始" << mode;
    if (!token.isEmpty()) {
        ERR_LOG << "トークンが残っている";
        token.clear();
    }
    dataRequestMode = mode;
    resultCode = NoAnswer;
    batchCount = 0;
    sentCount = 0;
    batchRowIds.clear();
    batchStamps.clear();
    tokenRenewals = 0;
    stampsTaken = false;

    const QString dayFormat = QStringLiteral("yyyyMMddhhmmss");
    switch (mode) {
    case 6:
        periodStart = QDateTime::fromString(str2 + QStringLiteral("000000"), dayFormat);
        periodEnd = QDateTime::fromString(str3 + QStringLiteral("000000"), dayFormat);
        break;
    case 8:
        employeeId = str1.toInt();
        idm = str2;
        idmUpdateTime = str3;
        break;
    case 12:
    case 13:
        employeeId = str1.toInt();
        break;
    default:
        break;
    }
    getTokenSeed();
}

void VeltoAPI::post(
    const QString& path, const QString& body, void (VeltoAPI::*reply)(int, HttpClient*))
{
    // Exactly one handler receives the reply.
    disconnect(http, nullptr, this, nullptr);
    connect(http, &HttpClient::finish, this, reply);
    http->httpRequest(HttpClient::Post, serviceUrl + path, {kJsonHeader}, body);
}

void VeltoAPI::logRefusedReply(int ret, HttpClient* obj)
{
    ERR_LOG << "ret:" << ret << CloudLogText::excerpt(obj ? *obj->getRecvData() : QByteArray());
}

// ---- Token -------------------------------------------------------------------

void VeltoAPI::getTokenSeed()
{
    post(QStringLiteral("getToken"), VeltoJson::tokenBody(clientKey), &VeltoAPI::resGetTokenSeed);
}

void VeltoAPI::resGetTokenSeed(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    resultCode = NoAnswer;
    QString given;
    if (ret == 0) {
        const VeltoReply reply(*obj->getRecvData());
        resultCode = reply.result();
        given = reply.text(QStringLiteral("token"));
        DBG_LOG << "this->resultCode:" << resultCode;
    }
    if (resultCode == 0 && !given.isEmpty()) {
        token = given;
        Q_EMIT receiveFinish(0, batchCount > 0 ? kStampResume : kTokenOk);
        return;
    }
    // Accepted without a token is no token: never reported as success.
    if (resultCode == 0)
        resultCode = NoAnswer;
    logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, kTokenFailed);
}

void VeltoAPI::deleteTokenSeed()
{
    const QString body = VeltoJson::frame(clientKey, token);
    token.clear();
    post(QStringLiteral("/releaseToken"), body, &VeltoAPI::resDeleteTokenSeed);
}

void VeltoAPI::resDeleteTokenSeed(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    resultCode = NoAnswer;
    if (ret == 0) {
        resultCode = VeltoReply(*obj->getRecvData()).result();
        DBG_LOG << "this->resultCode:" << resultCode;
    }
    if (ret != 0 || resultCode != 0)
        logRefusedReply(ret, obj);
    resultCode = NoAnswer;
    token.clear();
    dataRequestMode = 0;
}

// ---- End of a request ------------------------------------------------------------

void VeltoAPI::releaseBatch()
{
    if (stampsTaken && !DBDakoku::resetDakokuCloudSendStatus())
        ERR_LOG << "送信中の打刻を未送信に戻せない";
    stampsTaken = false;
    batchCount = 0;
    batchRowIds.clear();
    batchStamps.clear();
}

void VeltoAPI::emitEndSignal(int mode, bool success)
{
    switch (mode) {
    case 1:
    case 2:
        Q_EMIT allUpdateFinish(mode, QString());
        break;
    case 3:
        Q_EMIT allUpdateFinish(3, success ? QStringLiteral("success") : QString());
        break;
    case 4:
    case 5:
    case 6:
        Q_EMIT finishedDakokuSending(resultCode, sentCount);
        break;
    case 7:
        Q_EMIT finishedUpdateData(resultCode);
        break;
    case 8:
        Q_EMIT finishedPutUserIDm(resultCode);
        break;
    case 9:
        Q_EMIT finishedGetServiceName(resultCode);
        break;
    case 10:
        Q_EMIT finishedFirmwareVersion(resultCode, firmwareVersion, firmwareSize, firmwareHash);
        break;
    case 12:
        Q_EMIT finishedGetHalvernShoukai(resultCode);
        break;
    case 13:
        Q_EMIT finishedGetHalvernShift(resultCode);
        break;
    default:
        ERR_LOG << "ありえない" << mode;
    }
}

void VeltoAPI::endRequest(bool success)
{
    // Stamps of an unfinished batch are unsent again before anyone hears of the end.
    releaseBatch();
    emitEndSignal(dataRequestMode, success);
    finishRequest();
}

void VeltoAPI::finishRequest()
{
    if (!token.isEmpty()) {
        deleteTokenSeed();
        return;
    }
    resultCode = NoAnswer;
    dataRequestMode = 0;
}

// ---- Cascade -----------------------------------------------------------------

bool VeltoAPI::updateListWalk()
{
    for (int i = 0; i < updateList.size(); ++i) {
        if (!updateList[i].pending)
            continue;
        // No download of the kinds is built yet: each is cleared and recorded.
        updateList[i].pending = false;
    }
    for (const UpdateState& s : qAsConst(updateList)) {
        if (s.updateTime > 0)
            DBSetting::setDataUpdate(s.dataKind, s.count, int(s.updateTime));
    }
    IFO_LOG << "更新チェックおわり";
    return false;
}

void VeltoAPI::recieveCB(int ret, QString option)
{
    const int mode = dataRequestMode;
    IFO_LOG << "mode:" << mode << "ret:" << ret << option << "resultCode:" << resultCode;
    const bool download = option == kUpdateOk || downloadTags().contains(option);

    switch (mode) {
    case 1:
        if (option == kTokenFailed)
            return endRequest(false);
        if (ret != 0) {
            ERR_LOG << "リクエスト失敗:" << ret << option;
            return endRequest(false);
        }
        if (option == kTokenOk)
            return getHalvernDataUpdateTime();
        if (download) {
            if (!updateListWalk())
                putStamp();
            return;
        }
        if (option == kUpdateFailed || option == kStampOk || option == kStampResume)
            return putStamp();
        if (option == kStampDone || option == kStampFailed)
            return putHalvernInfo();
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        if (option == kReportDone)
            return endRequest(true);
        ERR_LOG << "ありえない " << mode << option;
        return endRequest(false);

    case 2:
        if (option == kTokenFailed || option == kStampDone || option == kStampFailed)
            return endRequest(option == kStampDone);
        if (option == kTokenOk || option == kStampOk || option == kStampResume)
            return putStamp();
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        ERR_LOG << "ありえない " << mode << option;
        return endRequest(false);

    case 3:
    case 7:
        if (option == kTokenFailed)
            return endRequest(false);
        if (ret != 0) {
            ERR_LOG << "リクエスト失敗:" << ret << option;
            return endRequest(false);
        }
        if (option == kTokenOk)
            return getHalvernDataUpdateTime();
        if (download) {
            if (!updateListWalk())
                putHalvernInfo();
            return;
        }
        if (option == kUpdateFailed)
            return putHalvernInfo();
        if (option == kReportDone)
            return endRequest(true);
        ERR_LOG << "ありえない " << mode << option;
        return endRequest(false);

    case 4:
    case 5:
    case 6:
        if (option == kTokenFailed)
            return endRequest(false);
        if (ret != 0) {
            ERR_LOG << "リクエスト失敗:" << ret << option;
            return endRequest(false);
        }
        if (option == kTokenOk || option == kStampOk || option == kStampResume)
            return putStamp();
        if (option == kStampDone || option == kStampFailed)
            return endRequest(option == kStampDone);
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        ERR_LOG << "ありえない " << mode << option;
        return endRequest(false);

    case 8:
        if (option == kTokenOk)
            return putUserIDm();
        DBG_LOG << option;
        return endRequest(option == kIdmDone);

    default:
        ERR_LOG << "ありえない " << mode << option;
    }
}

void VeltoAPI::uploadProgress(int sent, int total)
{
    Q_EMIT upProgress(sent, total);
}

void VeltoAPI::downloadProgress(int recieved, int total)
{
    Q_EMIT downProgress(recieved, total);
}

// ---- Stamps ----------------------------------------------------------------------

void VeltoAPI::putStamp()
{
    const int mode = dataRequestMode;
    Q_EMIT apiInfo(mode, QStringLiteral("打刻データ 送信中 %1件").arg(sentCount));

    // A batch that waited for a new token goes again, the same rows.
    if (batchCount > 0 && !batchStamps.isEmpty()) {
        IFO_LOG << "打刻件数" << batchCount << "再送";
        post(QStringLiteral("/putStamp"),
            VeltoJson::frame(clientKey, token, QStringLiteral("\"stamps\":[%1]").arg(batchStamps)),
            &VeltoAPI::resPutStamp);
        return;
    }

    batchRowIds.clear();
    batchStamps.clear();
    QList<QStringList> rows;
    bool read = false;
    if (mode == 5) {
        read = DBDakoku::getDakokuAll2(&rows, StampBatchRows, sentCount);
    } else if (mode == 6) {
        read = periodStart.isValid() && periodEnd.isValid()
            && DBDakoku::getDakokuPart2(&rows, periodStart, periodEnd, StampBatchRows, sentCount);
    } else {
        if (!stampsTaken) {
            // Rows a request before this one left half sent (the program
            // ended while a batch was out) are unsent again.
            DBDakoku::resetDakokuCloudSendStatus();
            stampsTaken = true;
        }
        // Read and marked being sent in one step.
        read = DBDakoku::takeDakokuUnsend(&rows, StampBatchRows, DBDakoku::UnsendOldEnough);
    }
    if (!read)
        rows.clear();

    QStringList stamps;
    stamps.reserve(rows.size());
    for (const QStringList& row : qAsConst(rows)) {
        ++selftick;
        batchRowIds << row.value(5).toInt();
        stamps << VeltoJson::stamp(row);
    }

    if (rows.isEmpty()) {
        DBG_LOG << kStampDone;
        DBDakoku::trimDakokuSent(50000);
        // The database reaches the flash before the request ends.
        DB::getInstance()->sync();
        Q_EMIT receiveFinish(0, kStampDone);
        return;
    }

    if (mode == 6) {
        if (!DBDakoku::setDakokuCloudSending(batchRowIds))
            ERR_LOG << "送信中の印を付けられない";
        stampsTaken = true;
    }
    batchCount = rows.size();
    batchStamps = stamps.join(QLatin1Char(','));
    IFO_LOG << "打刻件数" << batchCount;
    post(QStringLiteral("/putStamp"),
        VeltoJson::frame(clientKey, token, QStringLiteral("\"stamps\":[%1]").arg(batchStamps)),
        &VeltoAPI::resPutStamp);
}

void VeltoAPI::resPutStamp(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret == 0)
        resultCode = VeltoReply(*obj->getRecvData()).result();
    const int mode = dataRequestMode;

    if (ret == 0 && resultCode == 0) {
        sentCount += batchCount;
        batchCount = 0;
        if (mode != 5 && !DBDakoku::setDakokuCloudSendSuccess(batchRowIds))
            ERR_LOG << "送信済みの印を付けられない";
        batchRowIds.clear();
        batchStamps.clear();
        tokenRenewals = 0;
        Q_EMIT receiveFinish(0, kStampOk);
        return;
    }

    ERR_LOG << "何らかのエラー発生:" << resultCode;
    logRefusedReply(ret, obj);
    if (ret == 0 && resultCode == TokenExpired && tokenRenewals < MaxTokenRenewals) {
        ++tokenRenewals;
        Q_EMIT receiveFinish(0, kStampTokenTimeout);
        return;
    }
    // Not accepted: the batch is unsent again, for the next upload.
    if (mode != 5 && !DBDakoku::resetDakokuCloudSendStatus())
        ERR_LOG << "送信中の打刻を未送信に戻せない";
    batchCount = 0;
    batchRowIds.clear();
    batchStamps.clear();
    tokenRenewals = 0;
    Q_EMIT receiveFinish(ret, kStampFailed);
}

// ---- Reports -----------------------------------------------------------------

void VeltoAPI::putUserIDm()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("非接触IDm・UID更新データ 送信中"));
    const QString members = QStringLiteral("\"id_code\":%1,\"idm_no\":%2")
                                .arg(VeltoJson::str(QStringLiteral("%1").arg(employeeId, 9, 10,
                                         QLatin1Char('0'))),
                                    VeltoJson::str(idm));
    post(QStringLiteral("/putUserIDm"), VeltoJson::frame(clientKey, token, members),
        &VeltoAPI::resPutUserIDm);
}

void VeltoAPI::resPutUserIDm(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret == 0)
        resultCode = VeltoReply(*obj->getRecvData()).result();
    DBG_LOG << "this->resultCode:" << resultCode;
    idm.clear();
    idmUpdateTime.clear();
    Q_EMIT apiInfo(dataRequestMode,
        ret == 0 && resultCode == 0 ? QStringLiteral("非接触IDm・UID更新データ 送信完了")
                                    : QStringLiteral("非接触IDm・UID更新データ 送信失敗"));
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, kIdmDone);
}

void VeltoAPI::putHalvernInfo()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("ハルバーン状態 送信中"));

    QStringList entries;
    const QFileInfo program(hxPath(QStringLiteral("/HVX/app/App/HalvernX")));
    entries << VeltoJson::infoEntry(QStringLiteral("version"), XSystem::applicationVersion(),
        program.exists() ? VeltoJson::localTime(program.lastModified().toSecsSinceEpoch())
                         : QString());

    QVector<QString> items(kInfoRoom);
    QVector<int> values(kInfoRoom, 0);
    QVector<int> times(kInfoRoom, 0);
    DBSetting::getParamAllForVelto(items.data(), values.data(), times.data(), kInfoRoom);
    for (int i = 0; i < kInfoRoom && !items[i].isEmpty(); ++i) {
        entries << VeltoJson::infoEntry(
            items[i], QString::number(values[i]), VeltoJson::localTime(times[i]));
    }
    post(QStringLiteral("/putHalvernInfo"),
        VeltoJson::frame(clientKey, token,
            QStringLiteral("\"infos\":[%1]").arg(entries.join(QLatin1Char(',')))),
        &VeltoAPI::resPutHalvernInfo);
}

void VeltoAPI::resPutHalvernInfo(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret == 0)
        resultCode = VeltoReply(*obj->getRecvData()).result();
    DBG_LOG << "this->resultCode:" << resultCode;
    const bool accepted = ret == 0 && resultCode == 0;
    Q_EMIT apiInfo(dataRequestMode,
        accepted ? QStringLiteral("ハルバーン状態 送信完了")
                 : QStringLiteral("ハルバーン状態 送信失敗"));
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    // A report the service refused ends the request as failed, like one that
    // got no answer.
    Q_EMIT receiveFinish(ret != 0 ? ret : resultCode, kReportDone);
}

// ---- Update check and downloads ----------------------------------------------

void VeltoAPI::getHalvernDataUpdateTime()
{
    // The update check and the downloads are not built yet: the request goes
    // on as after an update check without a usable list.
    IFO_LOG << "データ更新確認は未対応のためスキップ";
    Q_EMIT apiInfo(dataRequestMode, kUpdateFailed);
    Q_EMIT receiveFinish(0, kUpdateFailed);
}
