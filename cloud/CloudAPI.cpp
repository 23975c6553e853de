/*
 * Runs each request mode as a chain of SOAP operations over one HTTP client and reports the
 * outcome by signal. An operation first posts for a seed, derives the token from it and posts
 * again; its step then ends in receiveFinish with a code and a tag, from which recieveCB picks the
 * next operation. dataRequestMode says that a data request has been taken on, even one still
 * queued, while m_running says that the client is in use. Requests that find it in use wait as
 * closures in m_queue. Whoever ends an operation has to clear m_running and call scheduleQueued,
 * or the queue stands still.
 */
#include "CloudAPI.h"

#include "CloudAPISteps.h"
#include "CloudLogText.h"
#include "CloudReplies.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "SoapMessage.h"
#include "XSystem.h"

// Construction, the request frame (token, post, cascade step ends), one
// operation at a time, and the cascade of the data request modes. Stamps and
// reports are in CloudAPIUpload.cpp, the update check and downloads in
// CloudAPIDownload.cpp, server check and firmware in CloudAPIFirmware.cpp.

using namespace CloudAPISteps;

namespace
{

constexpr int KeepStamps = 50000;
// Requests that may wait behind the running one; a screen asks for one at a
// time, so more than this means something keeps asking.
constexpr int QueueLimit = 8;

const QString Failed = QStringLiteral("failed");
const QString Success = QStringLiteral("success");

// A failed read is logged but not reported to the caller, so construction goes on with whatever
// value holds.
QString setting(const char* jname)
{
    QString value;
    if (!DBSetting::getSettingText(QString::fromUtf8(jname), &value))
        ERR_LOG << "設定取得失敗" << QString::fromUtf8(jname);
    return value;
}

} // namespace

// Made by the first call and never deleted. The object belongs to the thread of that first caller
// until it is moved to another one.
CloudAPI* CloudAPI::getInstance()
{
    static CloudAPI* instance = new CloudAPI();
    return instance;
}

// The HTTP client is a child of this object, so it follows it when it is moved to another thread.
CloudAPI::CloudAPI(QObject* parent)
    : QObject(parent)
    , http(new HttpClient(this))
{
    DBG_LOG << "ctor.";
    XSystem::getCloudInfo(&m_serviceUrl, &m_clientKey, &m_tokenParameter);

    // What the parameter file leaves empty comes from the setting rows, so
    // a site can change it without a new program.
    if (m_serviceUrl.isEmpty())
        m_serviceUrl = setting("クラウド既定URL");
    QString keySource = QStringLiteral("cloud.param");
    if (m_clientKey.isEmpty()) {
        const QString serial = XSystem::termSerialNumber();
        if (serial == QStringLiteral("未設定")) {
            m_clientKey = setting("クラウドテストキー");
            keySource = QStringLiteral("test key");
        } else {
            // The serial number is padded to five digits behind the prefix: 123 becomes 00123,
            // while a number longer than five digits is kept whole.
            m_clientKey = setting("クラウドキー接頭辞")
                + QStringLiteral("%1").arg(serial.trimmed().toLongLong(), 5, 10, QLatin1Char('0'));
            keySource = QStringLiteral("serial number");
        }
    }
    if (m_tokenParameter.isEmpty())
        m_tokenParameter = setting("クラウドトークンパラメータ");

    // The key is a credential: the log says only where it came from.
    IFO_LOG << "クラウドKEY:" << (m_clientKey.isEmpty() ? QStringLiteral("未設定") : keySource);
    IFO_LOG << "クラウドURL:" << CloudLogText::redactedUrl(m_serviceUrl);

    // Sender and receiver are the same object, so recieveCB runs inside the emit: the next step is
    // already started when the ending step's emit returns.
    connect(this, &CloudAPI::receiveFinish, this, &CloudAPI::recieveCB);
}

CloudAPI::~CloudAPI()
{
    DBG_LOG << "dist";
}

bool CloudAPI::busy() const
{
    return dataRequestMode != 0;
}

// ---- The frame --------------------------------------------------------------------------

void CloudAPI::info(const QString& text)
{
    // The first argument is the current mode, not a result code.
    Q_EMIT apiInfo(dataRequestMode, text);
}

QString CloudAPI::keyAndToken() const
{
    return SoapMessage::element(QStringLiteral("client_unique_key"), m_clientKey)
        + SoapMessage::element(QStringLiteral("token"), token);
}

// The disconnect drops every connection from the client to this object, progress slots included,
// so a progress connection has to be made after this call.
void CloudAPI::connectFinish(Handler handler)
{
    // Exactly one handler answers each reply.
    disconnect(http, nullptr, this, nullptr);
    connect(http, &HttpClient::finish, this, handler);
}

// The answer goes to the handler that connectFinish set last, so that call has to come before this
// one.
void CloudAPI::getTokenSeed()
{
    const QString op = QStringLiteral("GetTokenSeed");
    http->httpRequest(HttpClient::Post, m_serviceUrl, SoapMessage::headers(m_serviceUrl, op),
        SoapMessage::envelope(m_serviceUrl, op,
            SoapMessage::element(QStringLiteral("client_unique_key"), m_clientKey)));
}

// Result, seed and token of the previous operation are wiped before the reply is looked at, so a
// failure cannot leave an old token for the next post. Returns 0 only when a new token is in
// place.
int CloudAPI::resGetTokenSeed(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    resultCode = QStringLiteral("-9999");
    seed.clear();
    token.clear();
    if (ret != 0)
        return -1;
    const CloudReplies::Reply<QString> reply = CloudReplies::tokenSeed(*obj->getRecvData());
    resultCode = reply.reader.result();
    seed = reply.records;
    // Neither seed nor token reaches a log line.
    DBG_LOG << "result:" << resultCode << "seed" << (seed.isEmpty() ? "none" : "received");
    if (!reply.reader.accepted() || seed.isEmpty()) {
        if (!reply.reader.complete())
            ERR_LOG << "token reply unreadable" << reply.reader.errorText();
        return -1;
    }
    token = SoapMessage::token(m_tokenParameter, seed);
    return 0;
}

// The code goes into receiveFinish, where 0 means success, so a failure must never yield 0. A
// result of "12" gives 12; "0", an empty text or a text that is no number gives -9999.
int CloudAPI::tokenFailureCode() const
{
    bool ok = false;
    const int n = resultCode.toInt(&ok);
    return ok && n != 0 ? n : -9999;
}

QString CloudAPI::tokenFailureText() const
{
    return QString::number(tokenFailureCode());
}

// The code sent is never 0, so recieveCB ends the whole data request here and tries none of its
// remaining steps.
void CloudAPI::stopReceivedForGetTokenFailed(int ret, HttpClient* obj)
{
    Q_UNUSED(obj)
    info(QStringLiteral("トークン 取得失敗"));
    ERR_LOG << "Get Token Failed!!" << ret << resultCode;
    const int code = tokenFailureCode();
    disconnect(http, nullptr, this, nullptr);
    Q_EMIT receiveFinish(code, TagNone);
}

void CloudAPI::startOperation(const QString& label, Handler firstPhase)
{
    info(label + QStringLiteral(" 受信中"));
    connectFinish(firstPhase);
    getTokenSeed();
}

// The method travels as an int because the header only forward-declares HttpClient and cannot name
// its enumeration; it has to be one of the MethodNum values.
void CloudAPI::postOperation(
    const QString& operation, const QString& children, Handler secondPhase, int method)
{
    connectFinish(secondPhase);
    http->httpRequest(HttpClient::MethodNum(method), m_serviceUrl,
        SoapMessage::headers(m_serviceUrl, operation),
        SoapMessage::envelope(m_serviceUrl, operation, children));
}

void CloudAPI::cascadeOrFinish(int ret, HttpClient* obj, QString nextProcString)
{
    Q_UNUSED(obj)
    IFO_LOG << "cascade or finished!!" << ret << nextProcString;
    // This has to come before the emit: recieveCB may connect the next step's handler inside it,
    // and a later disconnect would remove that handler again.
    disconnect(http, nullptr, this, nullptr);
    Q_EMIT receiveFinish(ret, nextProcString);
}

void CloudAPI::cascadeOrFinish(int ret, HttpClient* obj)
{
    cascadeOrFinish(ret, obj, TagNone);
}

void CloudAPI::uploadProgress(int sent, int total)
{
    Q_EMIT upProgress(sent, total);
}

void CloudAPI::downloadProgress(int recieved, int total)
{
    Q_EMIT downProgress(recieved, total);
}

// ---- One operation at a time --------------------------------------------------------------

void CloudAPI::runOrQueue(const std::function<void()>& start, const std::function<void()>& refuse)
{
    // The queue is checked as well as the flag. Between the end of one operation and the posted
    // runQueued nothing is running, and a request arriving just then would otherwise overtake
    // those already waiting.
    if (!m_running && m_queue.isEmpty()) {
        start();
        return;
    }
    if (m_queue.size() >= QueueLimit) {
        ERR_LOG << "リクエスト実行中のためエラー"
                << "queue full";
        refuse();
        return;
    }
    IFO_LOG << "リクエスト実行中のため待機" << int(m_queue.size() + 1);
    // The closure runs after this call has returned, so it must hold its arguments by value.
    m_queue.append(start);
}

// The next start is posted to the event loop instead of called, so the ending operation can leave
// its handler and send its own answer first.
void CloudAPI::scheduleQueued()
{
    if (!m_queue.isEmpty())
        QMetaObject::invokeMethod(this, &CloudAPI::runQueued, Qt::QueuedConnection);
}

void CloudAPI::runQueued()
{
    // Checked again because the call was posted: a listener may have started something since. The
    // end of that operation schedules the queue anew, so nothing is lost by returning.
    if (m_running || m_queue.isEmpty())
        return;
    const std::function<void()> next = m_queue.takeFirst();
    next();
}

void CloudAPI::endDirectOperation()
{
    m_running = false;
    scheduleQueued();
}

bool CloudAPI::directTokenFailed(
    int ret, HttpClient* obj, const std::function<void(const QString& code)>& answer)
{
    if (resGetTokenSeed(ret, obj) == 0)
        return false;
    disconnect(http, nullptr, this, nullptr);
    // The code is taken while resultCode still belongs to this operation, and the client is
    // released before the answer, so a listener may ask for the next operation from within it.
    const QString code = tokenFailureText();
    endDirectOperation();
    answer(code);
    return true;
}

// ---- The data request ---------------------------------------------------------------------

void CloudAPI::startDataRequest(quint8 mode)
{
    // Unknown modes are answered with allUpdateFinish, like 1 and 3.
    const auto refuse = [this, mode] {
        if (mode == 4 || mode == 5)
            Q_EMIT finishedDakokuSending(QStringLiteral("-9999"), 0);
        else
            Q_EMIT allUpdateFinish(mode, Failed);
    };
    if (dataRequestMode != 0) {
        ERR_LOG << "リクエスト実行中のためエラー" << int(mode) << int(dataRequestMode);
        refuse();
        return;
    }
    if (mode != 1 && mode != 3 && mode != 4 && mode != 5) {
        ERR_LOG << "unknown data request mode" << int(mode);
        refuse();
        return;
    }
    // Busy from now on, also while it waits for a direct operation to end.
    dataRequestMode = mode;
    runOrQueue([this, mode] { beginDataRequest(mode); },
        [this, refuse] {
            // The mode was set before the queue was tried. Without this reset, every later data
            // request would be refused as busy.
            dataRequestMode = 0;
            refuse();
        });
}

void CloudAPI::beginDataRequest(quint8 mode)
{
    m_running = true;
    updateList = QVector<UpdateState>(DataKinds);
    kindFailed = QVector<bool>(DataKinds, false);
    downloadFailed = false;
    acceptedRowIds.clear();
    IFO_LOG << "データリクエスト開始" << int(mode);
    dataRequestMode = mode;
    http->beginCycle();
    stampCount = 0;
    // Mode 1 checks for updates and downloads first, then sends stamps. The other modes send
    // stamps first, then check and download. Both orders end with putHalvernInfo.
    if (mode == 1)
        getHalvernDataUpdateTime();
    else if (mode == 3)
        dakokuDataSending();
    else
        sendDakokuData();
}

void CloudAPI::endDataRequest(bool completed, const QString& tag)
{
    const quint8 mode = dataRequestMode;
    // An accepted batch is otherwise marked with the next batch's read, which no longer comes, so
    // it is marked here, before the send status is reset.
    markAcceptedBatch();
    if (completed) {
        IFO_LOG << "リクエスト全部おわり" << tag;
        DBDakoku::resetDakokuCloudSendStatus();
    } else {
        ERR_LOG << "リクエスト失敗" << tag;
        if (mode == 5)
            IFO_LOG << "全打刻データ 送信失敗";
        else
            DBDakoku::resetDakokuCloudSendStatus();
    }
    // Idle before the signal: a listener that starts the next request at
    // once must not find the client still busy.
    dataRequestMode = 0;
    http->endCycle();
    m_running = false;
    // A chain that ran to its end with a rejected download still reports failure in modes 1 and 3.
    if (mode == 4 || mode == 5)
        Q_EMIT finishedDakokuSending(resultCode, stampCount);
    else
        Q_EMIT allUpdateFinish(mode, completed && !downloadFailed ? Success : Failed);
    scheduleQueued();
}

void CloudAPI::recieveCB(int ret, QString option)
{
    const quint8 mode = dataRequestMode;
    if (mode == 0) {
        // Nothing runs (a step ended after its request was given up).
        ERR_LOG << "no data request for" << ret << option;
        return;
    }
    if (ret != 0) {
        endDataRequest(false, option);
        return;
    }
    // Groups belong to the same kind as users, and work categories to the same kind as shifts, so
    // these two tags lead straight to the second half of the kind instead of back to the list.
    if (option == TagUserReqEnd) {
        getGroupMaster();
    } else if (option == TagShiftReqEnd) {
        getKinkuMaster();
    } else if (option == TagPutInfoEnd) {
        endDataRequest(true, option);
    } else if (option == TagPutStampEnd || option == TagPutStampEndByManual) {
        stampBatch.clear();
        if (!lastBatch) {
            // The tag tells which of the two upload routes the batch came from, and the next batch
            // stays on that route.
            if (option == TagPutStampEnd)
                dakokuDataSending();
            else
                sendDakokuData();
            return;
        }
        if (mode == 5) {
            IFO_LOG << "全打刻データ 送信完了" << stampCount;
        } else {
            // Accepted batches were marked as they were accepted; only the
            // trim is left.
            DBDakoku::trimDakokuSent(KeepStamps);
            IFO_LOG << "打刻データ 送信完了" << stampCount;
        }
        info(QStringLiteral("打刻データ 送信完了"));
        // Mode 1 has its update check behind it; starting it again here would send the chain round
        // in a circle.
        if (mode == 1)
            putHalvernInfo();
        else
            getHalvernDataUpdateTime();
    } else {
        if (!startNextDownload())
            finishUpdateCheck(option);
    }
}

bool CloudAPI::startNextDownload()
{
    for (int i = 0; i < updateList.size(); ++i) {
        UpdateState& entry = updateList[i];
        // A failed kind stays pending but is passed over. Without the second test the cascade
        // would start the same download again and again.
        if (!entry.pending || kindFailed.value(i))
            continue;
        switch (entry.dataKind) {
        case 1:
            getHalvernUser();
            return true;
        case 2:
            getHalvernPanel();
            return true;
        case 3:
            getHalvernShoukai();
            return true;
        case 4:
            getHalvernBulletin();
            return true;
        case 5:
            getHalvernSetting();
            return true;
        case 6:
            getCommCycle();
            return true;
        case 8:
            getHalvernChime();
            return true;
        case 9:
            getHalvernAlert();
            return true;
        case 10:
            getHalvernShift();
            return true;
        default:
            // Kinds 0 and 7 have nothing to download: done as they stand.
            entry.pending = false;
            break;
        }
    }
    return false;
}

void CloudAPI::finishUpdateCheck(const QString& tag)
{
    // A kind still pending failed its download: its time is not recorded, so
    // the next update check finds it newer again.
    for (const UpdateState& entry : updateList) {
        // With 100 stored and 120 announced, a successful download records 120. After a failed one
        // 100 stays stored, and 100 < 120 marks the kind again at the next check.
        if (entry.updateTime > 0 && !entry.pending)
            DBSetting::setDataUpdate(entry.dataKind, entry.count, entry.updateTime);
    }
    IFO_LOG << "更新チェックおわり" << tag;
    if (dataRequestMode == 1)
        dakokuDataSending();
    else
        putHalvernInfo();
}
