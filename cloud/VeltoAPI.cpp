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
#include "VeltoStore.h"
#include "VeltoUpdateCheck.h"
#include "XSystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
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
const QString kShiftDone = QStringLiteral("シフトスケジュールデータ 受信完了");
const QString kShiftFailed = QStringLiteral("シフトスケジュールデータ 受信失敗");
const QString kKinkuDone = QStringLiteral("勤務区分マスター 受信完了");
const QString kKinkuFailed = QStringLiteral("勤務区分マスター 受信失敗");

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
    shiftResult = NoAnswer;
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
    if (mode == 11) {
        // A plain download from the address of the last version reply.
        getFirmwareFile();
        return;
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
        switch (updateList[i].dataKind) {
        case 33:
            getHalvernUser();
            return true;
        case 36:
            getGroupMaster();
            return true;
        case 37:
            getHalvernPanel();
            return true;
        case 39:
            getHalvernBulletin();
            return true;
        case 40:
            getHalvernSetting();
            return true;
        case 41:
            getHalvernChime();
            return true;
        case 44:
            getHalvernAlert();
            return true;
        case 47:
            getCommCycle();
            return true;
        default:
            // A kind without a download (one the service added later).
            updateList[i].pending = false;
        }
    }
    for (const UpdateState& s : qAsConst(updateList)) {
        if (s.updateTime > 0)
            DBSetting::setDataUpdate(s.dataKind, s.count, s.updateTime);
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

    case 9:
        if (option == kTokenOk)
            return getServiceName();
        DBG_LOG << option;
        return endRequest(true);

    case 10:
        if (option == kTokenOk)
            return getFirmwareVersion();
        DBG_LOG << option;
        return endRequest(true);

    case 12:
        if (option == kTokenOk)
            return getHalvernShoukai();
        DBG_LOG << option;
        return endRequest(true);

    case 13:
        if (option == kTokenOk)
            return getHalvernShift();
        if (option == kShiftDone)
            return getKinkuMaster();
        if (option != kKinkuDone)
            ERR_LOG << option;
        // A refused or unreadable shift download is the answer, even after a
        // successful work-category download.
        if (option == kKinkuDone && shiftResult != 0)
            resultCode = shiftResult;
        return endRequest(option == kKinkuDone);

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
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("データ更新日時 受信中"));
    post(QStringLiteral("/getHalvernDataUpdateTime"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernDataUpdateTime);
}

void VeltoAPI::resGetHalvernDataUpdateTime(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    QString tag = kUpdateFailed;
    if (ret != 0) {
        Q_EMIT apiInfo(dataRequestMode, kUpdateFailed);
    } else {
        const VeltoReply reply(*obj->getRecvData());
        if (reply.isObject()) {
            resultCode = reply.result();
            const VeltoUpdateCheck::Outcome out = VeltoUpdateCheck::build(
                reply.list(QStringLiteral("update_times")), resultCode, [](int kind, int* time) {
                    int count = 0;
                    return DBSetting::getDataUpdate(kind, &count, time);
                });
            updateList = out.list;
            updateKinds = out.kinds;
            if (out.examined)
                tag = kUpdateOk;
        }
        DBG_LOG << "this->resultCode:" << resultCode;
        Q_EMIT apiInfo(dataRequestMode, kUpdateOk);
    }
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, tag);
}

void VeltoAPI::settleEntry(int kind, bool stored)
{
    const int at = updateKinds.indexOf(kind);
    if (at < 0 || at >= updateList.size())
        return;
    // A download that stored nothing usable is due again at the next check.
    if (!stored)
        updateList[at].updateTime = 0;
    updateList[at].pending = false;
}

void VeltoAPI::finishDownload(int kind, int ret, HttpClient* obj, const QString& okText,
    const QString& failText, const QString& tag, const std::function<bool(const VeltoReply&)>& work)
{
    resultCode = NoAnswer;
    bool stored = false;
    if (ret == 0) {
        const VeltoReply reply(*obj->getRecvData());
        if (reply.isObject()) {
            resultCode = reply.result();
            if (resultCode >= 0)
                stored = work(reply);
        }
    }
    settleEntry(kind, stored);
    Q_EMIT apiInfo(dataRequestMode, ret == 0 ? okText : failText);
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(ret, tag);
}

void VeltoAPI::getHalvernUser()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("ハルバーンユーザー 受信中"));
    post(QStringLiteral("/getHalvernUser"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernUser);
}

void VeltoAPI::resGetHalvernUser(int ret, HttpClient* obj)
{
    const int mode = dataRequestMode;
    finishDownload(33, ret, obj, QStringLiteral("ハルバーンユーザー 受信完了"),
        QStringLiteral("ハルバーンユーザー 受信失敗"), QStringLiteral("ハルバーンユーザー 受信完了"),
        [this, mode](const VeltoReply& reply) {
            return VeltoStore::users(reply, [this, mode](int total) {
                Q_EMIT apiInfo(mode, QStringLiteral("ハルバーンユーザー 登録中(%1件)").arg(total));
            });
        });
}

void VeltoAPI::getGroupMaster()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("グループマスター 受信中"));
    post(QStringLiteral("/getHalvernGroup"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetGroupMaster);
}

void VeltoAPI::resGetGroupMaster(int ret, HttpClient* obj)
{
    finishDownload(36, ret, obj, QStringLiteral("グループマスター 受信完了"),
        QStringLiteral("グループマスター 受信失敗"), QStringLiteral("グループマスター 受信完了"),
        [this](const VeltoReply& reply) { return VeltoStore::groups(reply, resultCode); });
}

void VeltoAPI::getHalvernPanel()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("パネルデータ 受信中"));
    post(QStringLiteral("/getHalvernPanel"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernPanel);
}

void VeltoAPI::resGetHalvernPanel(int ret, HttpClient* obj)
{
    finishDownload(37, ret, obj, QStringLiteral("パネルデータ 受信完了"),
        QStringLiteral("パネルデータ 受信失敗"), QStringLiteral("パネルデータ 受信完了"),
        &VeltoStore::panels);
}

void VeltoAPI::getHalvernBulletin()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("掲示板データ 受信中"));
    post(QStringLiteral("/getHalvernBulletin"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernBulletin);
}

void VeltoAPI::resGetHalvernBulletin(int ret, HttpClient* obj)
{
    finishDownload(39, ret, obj, QStringLiteral("掲示板データ 受信完了"),
        QStringLiteral("掲示板データ 受信失敗"), QStringLiteral("掲示板データ 受信完了"),
        &VeltoStore::bulletin);
}

void VeltoAPI::getHalvernSetting()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("運用設定データ 受信中"));
    post(QStringLiteral("/getHalvernUnyou"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernSetting);
}

void VeltoAPI::resGetHalvernSetting(int ret, HttpClient* obj)
{
    finishDownload(40, ret, obj, QStringLiteral("運用設定データ 受信完了"),
        QStringLiteral("運用設定データ 受信失敗"), QStringLiteral("ハルバーン運用設定 受信完了"),
        &VeltoStore::settings);
}

void VeltoAPI::getHalvernChime()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("チャイム設定データ 受信中"));
    post(QStringLiteral("/getHalvernChime"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernChime);
}

void VeltoAPI::resGetHalvernChime(int ret, HttpClient* obj)
{
    finishDownload(41, ret, obj, QStringLiteral("チャイム設定データ 受信完了"),
        QStringLiteral("チャイム設定データ 受信失敗"), QStringLiteral("チャイム設定データ 受信完了"),
        &VeltoStore::chimes);
}

void VeltoAPI::getHalvernAlert()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("アラートデータ 受信中"));
    post(QStringLiteral("/getHalvernAlert"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetHalvernAlert);
}

void VeltoAPI::resGetHalvernAlert(int ret, HttpClient* obj)
{
    // One receive time for every alert of the reply.
    const qint64 now = HxClock::currentSecs();
    finishDownload(44, ret, obj, QStringLiteral("アラートデータ 受信完了"),
        QStringLiteral("アラートデータ 受信失敗"), QStringLiteral("アラートデータ 受信完了"),
        [now](const VeltoReply& reply) { return VeltoStore::alerts(reply, now); });
}

void VeltoAPI::getCommCycle()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("通信周期 受信中"));
    post(QStringLiteral("/getHalvernCommCycle"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetCommCycle);
}

void VeltoAPI::resGetCommCycle(int ret, HttpClient* obj)
{
    finishDownload(47, ret, obj, QStringLiteral("通信周期 受信完了"),
        QStringLiteral("通信周期 受信失敗"), QStringLiteral("通信周期情報 受信完了"),
        &VeltoStore::commCycle);
}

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

// ---- Inquiry data and shifts ---------------------------------------------------------

void VeltoAPI::getHalvernShoukai()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("照会データ 受信中"));
    post(QStringLiteral("/getHalvernShoukai"),
        VeltoJson::frame(clientKey, token, QStringLiteral("\"id_code\":%1").arg(employeeId)),
        &VeltoAPI::resGetHalvernShoukai);
}

void VeltoAPI::resGetHalvernShoukai(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret == 0) {
        const VeltoReply reply(*obj->getRecvData());
        if (reply.isObject()) {
            resultCode = reply.result();
            if (resultCode >= 0 && !VeltoStore::shoukai(reply, employeeId)) {
                ERR_LOG << "照会データ 登録失敗";
                resultCode = NoAnswer;
            }
        }
    }
    Q_EMIT apiInfo(dataRequestMode,
        ret == 0 ? QStringLiteral("照会データ 受信完了") : QStringLiteral("照会データ 受信失敗"));
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(resultCode, QStringLiteral("照会データ 受信完了"));
}

void VeltoAPI::getHalvernShift()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("シフトスケジュールデータ 受信中"));
    const QDate first = VeltoStore::shiftWindowStart(HxClock::now().date());
    DBG_LOG << "date:" << first.toString(QStringLiteral("yyyyMMdd"));
    post(QStringLiteral("/getHalvernShift"),
        VeltoJson::frame(clientKey, token,
            QStringLiteral("\"id_code\":%1,\"date\":%2,\"days\":42")
                .arg(employeeId)
                .arg(first.toString(QStringLiteral("yyyyMMdd")))),
        &VeltoAPI::resGetHalvernShift);
}

void VeltoAPI::resGetHalvernShift(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret != 0) {
        shiftResult = resultCode;
        Q_EMIT apiInfo(dataRequestMode, kShiftFailed);
        logRefusedReply(ret, obj);
        Q_EMIT receiveFinish(resultCode, kShiftFailed);
        return;
    }
    const QDate first = VeltoStore::shiftWindowStart(HxClock::now().date());
    const VeltoReply reply(*obj->getRecvData());
    if (reply.isObject()) {
        resultCode = reply.result();
        if (resultCode >= 0 && !VeltoStore::shifts(reply, employeeId, first)) {
            ERR_LOG << "シフト 登録失敗";
            resultCode = NoAnswer;
        }
    }
    shiftResult = resultCode;
    Q_EMIT apiInfo(dataRequestMode, kShiftDone);
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(resultCode, kShiftDone);
}

void VeltoAPI::getKinkuMaster()
{
    Q_EMIT apiInfo(dataRequestMode, QStringLiteral("勤務区分マスター 受信中"));
    post(QStringLiteral("/getMsKinkuThumbnail"), VeltoJson::frame(clientKey, token),
        &VeltoAPI::resGetKinkuMaster);
}

void VeltoAPI::resGetKinkuMaster(int ret, HttpClient* obj)
{
    resultCode = NoAnswer;
    if (ret != 0) {
        Q_EMIT apiInfo(dataRequestMode, kKinkuFailed);
        logRefusedReply(ret, obj);
        Q_EMIT receiveFinish(resultCode, kKinkuFailed);
        return;
    }
    const VeltoReply reply(*obj->getRecvData());
    if (reply.isObject()) {
        resultCode = reply.result();
        if (resultCode >= 0 && !VeltoStore::kinkus(reply)) {
            ERR_LOG << "勤務区分 登録失敗";
            resultCode = NoAnswer;
        }
    }
    Q_EMIT apiInfo(dataRequestMode, kKinkuDone);
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(resultCode, kKinkuDone);
}
