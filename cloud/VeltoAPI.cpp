/*
 * Runs one request at a time as a chain of HTTP steps: fetch a token, do the steps of the mode,
 * report the end, release the token. Each step posts with a reply handler, which stores the
 * service's answer in resultCode and emits receiveFinish with a tag; recieveCB picks the next step
 * from the mode and that tag. The nonzero dataRequestMode marks the object as busy from the start
 * until the token is released, and the token, batch and result members belong to that one request.
 */
#include "VeltoAPI.h"

#include "CloudLogText.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "VeltoAPISteps.h"
#include "VeltoJson.h"
#include "VeltoReply.h"
#include "XSystem.h"

// Construction, the start and end of a request, the token and the cascade of
// the request modes. Stamps and reports are in VeltoAPIUpload.cpp, the update
// check and downloads in VeltoAPIDownload.cpp, server check and firmware in
// VeltoAPIFirmware.cpp.

using namespace VeltoAPISteps;

namespace
{

const QString kJsonHeader = QStringLiteral("Content-Type: application/json; charset=utf-8");

QString settingText(const char* jname)
{
    QString value;
    DBSetting::getSettingText(QString::fromUtf8(jname), &value);
    return value;
}

} // namespace

VeltoAPI* VeltoAPI::getInstance()
{
    // Created at the first call and never deleted. As a QObject it belongs to the thread that
    // makes this first call.
    static VeltoAPI* instance = new VeltoAPI();
    return instance;
}

VeltoAPI::VeltoAPI(QObject* parent)
    : QObject(parent)
    , http(new HttpClient(this))
{
    DBG_LOG << "ctor.";
    XSystem::getVeltoInfo(&serviceUrl, &m_clientKey);
    if (serviceUrl.isEmpty())
        serviceUrl = settingText("ヴェルト既定URL");
    if (m_clientKey.isEmpty()) {
        const QString serial = XSystem::termSerialNumber();
        if (serial == QStringLiteral("未設定")) {
            m_clientKey = settingText("ヴェルトテストキー");
        } else {
            // The serial number is padded with zeros to five digits, so 42 gives the prefix
            // followed by 00042; a longer number is not cut.
            m_clientKey = settingText("ヴェルトキー接頭辞")
                + QStringLiteral("%1").arg(serial.toLongLong(), 5, 10, QLatin1Char('0'));
        }
    }
    IFO_LOG << "ヴェルトURL:" << CloudLogText::redactedUrl(serviceUrl);
    // The key is a credential of this terminal: the log says only whether one is set.
    IFO_LOG << "ヴェルトKEY:" << (m_clientKey.isEmpty() ? "未設定" : "設定済み");
    // With a direct connection the cascade runs inside the emit itself, and may already have
    // posted the next step or ended the request when the emit returns. A reply handler therefore
    // sets resultCode and its other state first and emits receiveFinish last.
    connect(this, &VeltoAPI::receiveFinish, this, &VeltoAPI::recieveCB, Qt::DirectConnection);
}

VeltoAPI::~VeltoAPI()
{
    DBG_LOG << "dist";
}

// Without the shot flag the choice is 3 (update check and report, no stamps). With it, 2 (stamps
// only) when something is unsent, else 0, which is no request: startDataRequest refuses 0 as out
// of range.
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
        // The running request will emit the same end signal, so a second answer here would look
        // like its end.
        if (mode == running) {
            DBG_LOG << "同じリクエストのため無視";
            return;
        }
        refuse(mode);
        return;
    }
    if (mode < 1 || mode > 13) {
        // A mode outside 1 to 13 has no end signal, so the caller hears nothing.
        ERR_LOG << "ありえない" << mode;
        return;
    }
    IFO_LOG << "データリクエスト開始" << mode;
    if (!token.isEmpty()) {
        ERR_LOG << "トークンが残っている";
        token.clear();
    }
    // Set before the first step is posted, because the cascade and the progress signals read the
    // mode from here. The resets that follow keep a batch or result of the previous request out of
    // this one.
    dataRequestMode = mode;
    http->beginCycle();
    resultCode = NoAnswer;
    batchCount = 0;
    sentCount = 0;
    batchRowIds.clear();
    acceptedRowIds.clear();
    batchStamps.clear();
    tokenRenewals = 0;
    shiftResult = NoAnswer;
    stampsTaken = false;

    const QString dayFormat = QStringLiteral("yyyyMMddhhmmss");
    switch (mode) {
    case 6: {
        periodStart = QDateTime::fromString(str2 + QStringLiteral("000000"), dayFormat);
        // The range holds its whole end day: up to its last second, the
        // query's bounds being inclusive.
        const QDateTime endDay = QDateTime::fromString(str3 + QStringLiteral("000000"), dayFormat);
        // Goes to midnight of the next day and back one second: an end day of the 31st gives
        // 23:59:59 on the 31st. An unreadable day stays an invalid date-time.
        periodEnd = endDay.isValid() ? QDateTime(endDay.date().addDays(1), QTime(0, 0)).addSecs(-1)
                                     : endDay;
        break;
    }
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

// The usual way to send a step once a token is held: it announces the progress text, then wraps
// the members with the client key and the token.
void VeltoAPI::postStep(
    const QString& progress, const QString& path, Handler reply, const QString& members)
{
    Q_EMIT apiInfo(dataRequestMode, progress);
    post(path, VeltoJson::frame(m_clientKey, token, members), reply);
}

void VeltoAPI::post(const QString& path, const QString& body, Handler reply)
{
    // Exactly one handler receives the reply.
    disconnect(http, nullptr, this, nullptr);
    connect(http, &HttpClient::finish, this, reply);
    http->httpRequest(HttpClient::Post, requestUrl(serviceUrl, path), {kJsonHeader}, body);
}

QString VeltoAPI::requestUrl(const QString& serviceUrl, const QString& path)
{
    // velto.param's address usually ends in "/" and most paths begin with
    // one: a plain concatenation asks for ".../communication//putStamp".
    QString base = serviceUrl;
    // Slashes are stripped on both sides and exactly one is put back: "base/" with "//putStamp"
    // gives "base/putStamp", and so does "base" with "putStamp".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    int start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return base + QLatin1Char('/') + path.mid(start);
}

void VeltoAPI::readReply(
    int ret, HttpClient* obj, const std::function<void(const VeltoReply&)>& read)
{
    // Reset first, so that a failed transfer cannot leave the result of the step before. The
    // callback runs before this method returns, which lets callers capture locals by reference. It
    // runs for refused replies too, as long as they hold an object, so a callback must not take
    // its call as success.
    resultCode = NoAnswer;
    if (ret != 0)
        return;
    const VeltoReply reply(*obj->getRecvData());
    resultCode = reply.result();
    DBG_LOG << "this->resultCode:" << resultCode;
    if (read && reply.isObject())
        read(reply);
}

// Common end of a reply handler, to be called after readReply() has set resultCode. The code
// passed on is what the cascade tests as ret; resultCode is what the end signal later reports.
void VeltoAPI::endStep(
    int ret, HttpClient* obj, const QString& progress, int code, const QString& tag)
{
    Q_EMIT apiInfo(dataRequestMode, progress);
    if (resultCode != 0)
        logRefusedReply(ret, obj);
    Q_EMIT receiveFinish(code, tag);
}

void VeltoAPI::logRefusedReply(int ret, HttpClient* obj)
{
    ERR_LOG << "ret:" << ret << CloudLogText::excerpt(obj ? *obj->getRecvData() : QByteArray());
}

// ---- Token -------------------------------------------------------------------

void VeltoAPI::getTokenSeed()
{
    post(QStringLiteral("getToken"), VeltoJson::tokenBody(m_clientKey), &VeltoAPI::resGetTokenSeed);
}

void VeltoAPI::resGetTokenSeed(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    QString given;
    readReply(ret, obj,
        [&given](const VeltoReply& reply) { given = reply.text(QStringLiteral("token")); });
    if (resultCode == 0 && !given.isEmpty()) {
        token = given;
        // A token can also be fetched in the middle of a batch, after the old one timed out. A
        // batchCount above 0 tells the two apart: the resume tag leads back to putStamp(), whereas
        // the plain tag would make mode 1 start over with its update check.
        Q_EMIT receiveFinish(0, batchCount > 0 ? kStampResume : kTokenOk);
        return;
    }
    // Accepted without a token is no token: never reported as success.
    if (resultCode == 0)
        resultCode = NoAnswer;
    logRefusedReply(ret, obj);
    // ret can be 0 here, when the transfer worked but the service gave no token. The cascade
    // therefore has to look at the tag and not only at ret.
    Q_EMIT receiveFinish(ret, kTokenFailed);
}

void VeltoAPI::deleteTokenSeed()
{
    // The body needs the token, so it is built before the token is cleared.
    const QString body = VeltoJson::frame(m_clientKey, token);
    token.clear();
    post(QStringLiteral("/releaseToken"), body, &VeltoAPI::resDeleteTokenSeed);
}

void VeltoAPI::resDeleteTokenSeed(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    readReply(ret, obj, {});
    if (ret != 0 || resultCode != 0)
        logRefusedReply(ret, obj);
    // The request is over whatever the service answered; a failed release is only logged. Only now
    // does busy() turn false.
    resultCode = NoAnswer;
    token.clear();
    dataRequestMode = 0;
    http->endCycle();
}

// ---- End of a request ------------------------------------------------------------

void VeltoAPI::markAcceptedBatch()
{
    if (acceptedRowIds.isEmpty())
        return;
    if (!DBDakoku::setDakokuCloudSendSuccess(acceptedRowIds))
        ERR_LOG << "送信済みの印を付けられない";
    // Cleared even when marking failed, so the same rows are not marked again by a later call.
    acceptedRowIds.clear();
}

void VeltoAPI::releaseBatch()
{
    // Accepted stamps are marked as sent before the reset below; the other way round, the reset
    // could take them for unfinished ones and they would be sent again.
    markAcceptedBatch();
    if (stampsTaken && !DBDakoku::resetDakokuCloudSendStatus())
        ERR_LOG << "送信中の打刻を未送信に戻せない";
    stampsTaken = false;
    batchCount = 0;
    batchRowIds.clear();
    batchStamps.clear();
}

// Only mode 3 looks at the success flag. Modes 1 and 2 report an empty text either way, and the
// others carry their outcome in resultCode, which is why the cascade can end modes 9, 10 and 12
// with true whatever the tag was.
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
    // Has to come before finishRequest(), which resets the mode and the result the signal reports.
    // The object is still busy during the signal, so a slot called directly that starts another
    // request gets it refused, or ignored when the mode is the same.
    emitEndSignal(dataRequestMode, success);
    finishRequest();
}

void VeltoAPI::finishRequest()
{
    // With a token held, the request stays open until the release has been answered, and
    // resDeleteTokenSeed() does the closing. Without one, as after a failed token fetch, it closes
    // at once.
    if (!token.isEmpty()) {
        deleteTokenSeed();
        return;
    }
    resultCode = NoAnswer;
    dataRequestMode = 0;
    http->endCycle();
}

// ---- Cascade -----------------------------------------------------------------

bool VeltoAPI::updateListWalk()
{
    for (int i = 0; i < updateList.size(); ++i) {
        if (!updateList[i].pending)
            continue;
        if (startDownload(updateList[i].dataKind))
            return true;
        // A kind without a download (one the service added later).
        updateList[i].pending = false;
    }
    // Reached only when nothing is pending any more. A request that ends at a failed download
    // records no update time at all, not even for the kinds already fetched.
    for (const UpdateState& s : qAsConst(updateList)) {
        if (s.updateTime > 0)
            DBSetting::setDataUpdate(s.dataKind, s.count, s.updateTime);
    }
    IFO_LOG << "更新チェックおわり";
    return false;
}

// Chooses the next step after each receiveFinish. Mode 1, for example, runs token, update check,
// one download after another, stamps batch by batch until kStampDone, the report, then
// endRequest(). Every branch either posts one more step or ends the request, except for the modes
// in the default case; a branch doing neither would leave the object busy for good.
void VeltoAPI::recieveCB(int ret, QString option)
{
    const int mode = dataRequestMode;
    IFO_LOG << "mode:" << mode << "ret:" << ret << option << "resultCode:" << resultCode;
    const bool download = option == kUpdateOk || isDownloadTag(option);

    // Every data mode but the short cycle ends at a missing token and at the
    // first step that failed.
    if (mode == 1 || (mode >= 3 && mode <= 7)) {
        if (option == kTokenFailed)
            return endRequest(false);
        if (ret != 0) {
            ERR_LOG << "リクエスト失敗:" << ret << option;
            return endRequest(false);
        }
    }

    switch (mode) {
    case 1:
        if (option == kTokenOk)
            return getHalvernDataUpdateTime();
        if (download) {
            if (!updateListWalk())
                putStamp();
            return;
        }
        if (option == kUpdateFailed || option == kStampOk || option == kStampResume)
            return putStamp();
        // Failed stamps do not end this mode: the report is still sent, while modes 2 and 4 to 6
        // end here.
        if (option == kStampDone || option == kStampFailed)
            return putHalvernInfo();
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        if (option == kReportDone)
            return endRequest(true);
        break;

    case 2:
        if (option == kTokenFailed || option == kStampDone || option == kStampFailed)
            return endRequest(option == kStampDone);
        if (option == kTokenOk || option == kStampOk || option == kStampResume)
            return putStamp();
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        break;

    case 3:
    case 7:
        if (option == kTokenOk)
            return getHalvernDataUpdateTime();
        if (download) {
            if (!updateListWalk())
                putHalvernInfo();
            return;
        }
        // A failed update check skips the downloads but not the report.
        if (option == kUpdateFailed)
            return putHalvernInfo();
        if (option == kReportDone)
            return endRequest(true);
        break;

    case 4:
    case 5:
    case 6:
        if (option == kTokenOk || option == kStampOk || option == kStampResume)
            return putStamp();
        if (option == kStampDone || option == kStampFailed)
            return endRequest(option == kStampDone);
        if (option == kStampTokenTimeout)
            return getTokenSeed();
        break;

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
        // Goes on whatever the shift download brought. The next reply overwrites resultCode, so
        // the shift's own result has to be kept in shiftResult: with 5 there and 0 from the second
        // download, the request ends with 5.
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
        // Idle, or the firmware download, which ends without the cascade:
        // nothing to end.
        ERR_LOG << "ありえない " << mode << option;
        return;
    }
    // A step the mode does not have.
    ERR_LOG << "ありえない " << mode << option;
    endRequest(false);
}

void VeltoAPI::uploadProgress(int sent, int total)
{
    Q_EMIT upProgress(sent, total);
}

void VeltoAPI::downloadProgress(int recieved, int total)
{
    Q_EMIT downProgress(recieved, total);
}
