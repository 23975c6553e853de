#include "CloudAPI.h"

#include "CloudLogText.h"
#include "CloudReplies.h"
#include "DBAlert.h"
#include "DBBulletin.h"
#include "DBDakoku.h"
#include "DBKinmuKubun.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "SoapMessage.h"
#include "SoapReader.h"
#include "XSystem.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Cascade tags.
const QString TagNone;
const QString TagUserReqEnd = QStringLiteral("UserReqEnd");
const QString TagShiftReqEnd = QStringLiteral("ShiftReqEnd");
const QString TagPutStampEnd = QStringLiteral("PutStampEnd");
const QString TagPutStampEndByManual = QStringLiteral("PutStampEndByManual");
const QString TagPutInfoEnd = QStringLiteral("PutInfoEnd");

constexpr int BatchRows = 200;
constexpr int UserBatchRows = 100;
constexpr int KeepStamps = 50000;
constexpr int DataKinds = 11;
constexpr int ReportRoom = 128;
// Requests that may wait behind the running one; a screen asks for one at a
// time, so more than this means something keeps asking.
constexpr int QueueLimit = 8;

const QString Failed = QStringLiteral("failed");
const QString Success = QStringLiteral("success");

QString setting(const char* jname)
{
    QString value;
    if (!DBSetting::getSettingText(QString::fromUtf8(jname), &value))
        ERR_LOG << "設定取得失敗" << QString::fromUtf8(jname);
    return value;
}

} // namespace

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
    Q_EMIT apiInfo(dataRequestMode, text);
}

QString CloudAPI::keyAndToken() const
{
    return SoapMessage::element(QStringLiteral("client_unique_key"), m_clientKey)
        + SoapMessage::element(QStringLiteral("token"), token);
}

void CloudAPI::connectFinish(Handler handler)
{
    // Exactly one handler answers each reply.
    disconnect(http, nullptr, this, nullptr);
    connect(http, &HttpClient::finish, this, handler);
}

void CloudAPI::getTokenSeed()
{
    const QString op = QStringLiteral("GetTokenSeed");
    http->httpRequest(HttpClient::Post, m_serviceUrl, SoapMessage::headers(m_serviceUrl, op),
        SoapMessage::envelope(m_serviceUrl, op,
            SoapMessage::element(QStringLiteral("client_unique_key"), m_clientKey)));
}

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
    m_queue.append(start);
}

void CloudAPI::scheduleQueued()
{
    if (!m_queue.isEmpty())
        QMetaObject::invokeMethod(this, &CloudAPI::runQueued, Qt::QueuedConnection);
}

void CloudAPI::runQueued()
{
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

// ---- The data request ---------------------------------------------------------------------

void CloudAPI::startDataRequest(quint8 mode)
{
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
    stampCount = 0;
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
    m_running = false;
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
    if (option == TagUserReqEnd) {
        getGroupMaster();
    } else if (option == TagShiftReqEnd) {
        getKinkuMaster();
    } else if (option == TagPutInfoEnd) {
        endDataRequest(true, option);
    } else if (option == TagPutStampEnd || option == TagPutStampEndByManual) {
        stampBatch.clear();
        if (!lastBatch) {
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
        if (entry.updateTime > 0 && !entry.pending)
            DBSetting::setDataUpdate(entry.dataKind, entry.count, entry.updateTime);
    }
    IFO_LOG << "更新チェックおわり" << tag;
    if (dataRequestMode == 1)
        dakokuDataSending();
    else
        putHalvernInfo();
}

// ---- Stamp upload -------------------------------------------------------------------------

void CloudAPI::dakokuDataSending()
{
    buildBatch(false);
}

void CloudAPI::sendDakokuData()
{
    buildBatch(true);
}

void CloudAPI::buildBatch(bool manual)
{
    const quint8 mode = dataRequestMode;
    info(QStringLiteral("打刻データ 送信中 %1件").arg(stampCount));
    lastBatch = false;
    stampBatch = QStringLiteral("<stamps>");
    batchRowIds.clear();

    QList<QStringList> rows;
    bool read = false;
    if (manual && mode == 5) {
        // The resend of everything reads page by page and marks nothing.
        read = DBDakoku::getDakokuAll(&rows, BatchRows, stampCount);
    } else {
        // The batch accepted last gets its upload time, and the next one is
        // read and marked being sent, in one transaction: a change made after
        // the read leaves its row unsent, and the acceptance skips it.
        if (!DBDakoku::markSentAndTakeUnsend(
                acceptedRowIds, &rows, BatchRows, DBDakoku::UnsendAll)) {
            ERR_LOG << "打刻データ 読込失敗" << int(acceptedRowIds.size());
            rows.clear();
        }
        acceptedRowIds.clear();
        read = !rows.isEmpty();
    }
    if (!read) {
        lastBatch = true;
    } else {
        stampCount += rows.size();
        int number = 0;
        for (const QStringList& row : rows) {
            ++selftick;
            ++number;
            if (manual
                && (row.value(0).isEmpty() || row.value(1).isEmpty() || row.value(2).isEmpty()
                    || row.value(3).isEmpty())) {
                ERR_LOG << "ゴミ打刻データ？ " << number << row.value(0) << row.value(1)
                        << row.value(2) << row.value(3) << row.value(4);
            }
            batchRowIds.append(row.value(5).toInt());
            stampBatch += SoapMessage::stampRaw(row);
        }
    }
    stampBatch += QStringLiteral("</stamps>");
    if (lastBatch) {
        Q_EMIT receiveFinish(0, manual ? TagPutStampEndByManual : TagPutStampEnd);
        return;
    }
    if (manual)
        putStampRawByManual();
    else
        putStampRaw();
}

void CloudAPI::putStampRaw()
{
    connectFinish(&CloudAPI::resPutStampRaw);
    getTokenSeed();
}

void CloudAPI::putStampRawByManual()
{
    connectFinish(&CloudAPI::resPutStampRawByManual);
    getTokenSeed();
}

void CloudAPI::postStamps(Handler secondPhase)
{
    // PutStampRaw sends the token before the client key.
    postOperation(QStringLiteral("PutStampRaw"),
        SoapMessage::element(QStringLiteral("token"), token)
            + SoapMessage::element(QStringLiteral("client_unique_key"), m_clientKey) + stampBatch,
        secondPhase, HttpClient::Post);
}

void CloudAPI::resPutStampRaw(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (resGetTokenSeed(ret, obj) != 0) {
        stopReceivedForGetTokenFailed(ret, obj);
        return;
    }
    postStamps(&CloudAPI::resPutStampRaw2);
}

void CloudAPI::resPutStampRawByManual(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (resGetTokenSeed(ret, obj) == 0) {
        postStamps(&CloudAPI::resPutStampRaw2ByManual);
        return;
    }
    const quint8 mode = dataRequestMode;
    markAcceptedBatch();
    if (mode == 5) {
        IFO_LOG << "全打刻データ 送信失敗";
    } else {
        IFO_LOG << "打刻データ 送信失敗";
        DBDakoku::resetDakokuCloudSendStatus();
    }
    disconnect(http, nullptr, this, nullptr);
    resultCode = tokenFailureText();
    dataRequestMode = 0;
    m_running = false;
    Q_EMIT finishedDakokuSending(resultCode, -1);
    scheduleQueued();
}

void CloudAPI::resPutStampRaw2(int ret, HttpClient* obj)
{
    endBatch(ret, obj, false);
}

void CloudAPI::resPutStampRaw2ByManual(int ret, HttpClient* obj)
{
    endBatch(ret, obj, true);
}

void CloudAPI::markAcceptedBatch()
{
    if (acceptedRowIds.isEmpty())
        return;
    if (!DBDakoku::setDakokuCloudSendSuccess(acceptedRowIds))
        ERR_LOG << "送信済み記録失敗" << int(acceptedRowIds.size());
    acceptedRowIds.clear();
}

void CloudAPI::endBatch(int ret, HttpClient* obj, bool manual)
{
    const QString tag = manual ? TagPutStampEndByManual : TagPutStampEnd;
    resultCode = QStringLiteral("-9999");
    SoapReader reader;
    if (ret == 0) {
        reader.read(*obj->getRecvData(), {});
        resultCode = reader.result();
    }
    if (ret == 0 && reader.accepted()) {
        // Marked with the next read, on the rows still being sent: one
        // corrected meanwhile went back to unsent and is sent again, as it
        // is now.
        if (dataRequestMode != 5)
            acceptedRowIds = batchRowIds;
        cascadeOrFinish(0, obj, tag);
        return;
    }
    // Not accepted: the batch stays unsent and the upload ends here, so the
    // same rows are not read again at once.
    int code = ret;
    if (ret == 0) {
        code = reader.failureCode();
        ERR_LOG << "打刻データ 受付失敗" << resultCode
                << (reader.complete() ? QString() : reader.errorText())
                << CloudLogText::excerpt(*obj->getRecvData(), 200);
    }
    if (dataRequestMode != 5)
        DBDakoku::resetDakokuCloudSendStatus();
    cascadeOrFinish(code, obj, tag);
}

// ---- Terminal report and card registration --------------------------------------------------

void CloudAPI::putHalvernInfo()
{
    info(QStringLiteral("ハルバーン状態 送信中"));
    connectFinish(&CloudAPI::resPutHalvernInfo);
    getTokenSeed();
}

void CloudAPI::resPutHalvernInfo(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (resGetTokenSeed(ret, obj) != 0) {
        cascadeOrFinish(tokenFailureCode(), obj, TagPutInfoEnd);
        return;
    }
    QString items[ReportRoom];
    int values[ReportRoom] = {};
    DBSetting::getParamAllForCloud(items, values, ReportRoom);
    QString settings;
    for (int i = 0; i < ReportRoom && !items[i].isEmpty(); ++i) {
        settings += QStringLiteral("<HalvernSetting>")
            + SoapMessage::element(QStringLiteral("name"), items[i])
            + SoapMessage::element(QStringLiteral("value"), QString::number(values[i]))
            + QStringLiteral("</HalvernSetting>");
    }

    struct Count {
        DBDakoku::CountTarget target;
        const char* prefix;
        int count = 0;
        QDateTime oldest;
        QDateTime newest;
    };
    Count counts[] = {{DBDakoku::CountAll, "", 0, {}, {}},
        {DBDakoku::CountUnsent, "unsent_", 0, {}, {}}, {DBDakoku::CountSent, "sent_", 0, {}, {}}};
    bool all = true;
    for (Count& c : counts)
        all = DBDakoku::getDakokuCountMaxMin(&c.count, &c.oldest, &c.newest, c.target) && all;
    if (all) {
        const auto entry = [](const QString& name, const QString& value) {
            return QStringLiteral("<HalvernSetting>")
                + SoapMessage::element(QStringLiteral("name"), name)
                + SoapMessage::element(QStringLiteral("value"), value)
                + QStringLiteral("</HalvernSetting>");
        };
        for (const Count& c : counts) {
            const QString prefix = QString::fromLatin1(c.prefix);
            settings
                += entry(QStringLiteral("%1stamp_count").arg(prefix), QString::number(c.count));
        }
        for (const Count& c : counts) {
            if (c.count <= 0)
                continue;
            const QString prefix = QString::fromLatin1(c.prefix);
            settings += entry(QStringLiteral("%1oldest_stamp_date").arg(prefix),
                c.oldest.toString(QStringLiteral("yyyyMMdd")));
            settings += entry(QStringLiteral("%1newest_stamp_date").arg(prefix),
                c.newest.toString(QStringLiteral("yyyyMMdd")));
        }
    }

    postOperation(QStringLiteral("PutHalvernInfo"),
        keyAndToken()
            + SoapMessage::element(QStringLiteral("version"), XSystem::applicationVersion())
            + QStringLiteral("<settings>") + settings + QStringLiteral("</settings>"),
        &CloudAPI::resPutHalvernInfo2, HttpClient::Post);
}

void CloudAPI::resPutHalvernInfo2(int ret, HttpClient* obj)
{
    if (ret != 0) {
        info(QStringLiteral("ハルバーン状態 送信失敗"));
        cascadeOrFinish(ret, obj, TagPutInfoEnd);
        return;
    }
    resultCode = QStringLiteral("-9999");
    SoapReader reader;
    reader.read(*obj->getRecvData(), {});
    resultCode = reader.result();
    if (!reader.accepted()) {
        // A report the service refused ends the request as failed.
        ERR_LOG << "ハルバーン状態 受付失敗" << resultCode
                << CloudLogText::excerpt(*obj->getRecvData(), 200);
        info(QStringLiteral("ハルバーン状態 送信失敗"));
        cascadeOrFinish(reader.failureCode(), obj, TagPutInfoEnd);
        return;
    }
    info(QStringLiteral("ハルバーン状態 送信完了"));
    cascadeOrFinish(0, obj, TagPutInfoEnd);
}

void CloudAPI::putUserIDm(int id, QString idm, QString date)
{
    runOrQueue([this, id, idm, date] { doPutUserIDm(id, idm, date); },
        [this] { Q_EMIT finishedPutUserIDm(QStringLiteral("-9999")); });
}

void CloudAPI::doPutUserIDm(int id, const QString& idm, const QString& date)
{
    m_running = true;
    info(QStringLiteral("非接触IDm・UID更新データ 送信中"));
    userId = id;
    idmValue = idm;
    idmUpdateTime = date;
    connectFinish(&CloudAPI::resPutUserIDm);
    getTokenSeed();
}

void CloudAPI::resPutUserIDm(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (resGetTokenSeed(ret, obj) != 0) {
        disconnect(http, nullptr, this, nullptr);
        const QString code = tokenFailureText();
        endDirectOperation();
        Q_EMIT finishedPutUserIDm(code);
        return;
    }
    postOperation(QStringLiteral("PutUserIDm"),
        keyAndToken() + QStringLiteral("<users><UserIDm>")
            + SoapMessage::element(QStringLiteral("id_code"),
                QStringLiteral("%1").arg(userId, 9, 10, QLatin1Char('0')))
            + SoapMessage::element(QStringLiteral("idm"), idmValue)
            + SoapMessage::element(QStringLiteral("idm_update_time"), idmUpdateTime)
            + QStringLiteral("</UserIDm></users>"),
        &CloudAPI::resPutUserIDm2, HttpClient::Post);
}

void CloudAPI::resPutUserIDm2(int ret, HttpClient* obj)
{
    disconnect(http, nullptr, this, nullptr);
    QString code;
    if (ret == 0) {
        SoapReader reader;
        reader.read(*obj->getRecvData(), {});
        // The service's result whatever its sign; but a "0" counts only in a
        // whole reply, or a cut or garbled one would pass as accepted.
        code = reader.hasResult() ? reader.result() : QStringLiteral("-9999");
        if (reader.failureCode() == -9999 && !reader.accepted())
            code = QStringLiteral("-9999");
    } else {
        code = QString::number(ret);
    }
    resultCode = code;
    userId = 0;
    idmValue.clear();
    idmUpdateTime.clear();
    info(ret == 0 ? QStringLiteral("非接触IDm・UID更新データ 送信完了")
                  : QStringLiteral("非接触IDm・UID更新データ 送信失敗"));
    endDirectOperation();
    Q_EMIT finishedPutUserIDm(code);
}

// ---- Update check ---------------------------------------------------------------------------

void CloudAPI::getHalvernDataUpdateTime()
{
    startOperation(QStringLiteral("データ更新日時"), &CloudAPI::resGetHalvernDataUpdateTime);
}

void CloudAPI::resGetHalvernDataUpdateTime(int ret, HttpClient* obj)
{
    if (resGetTokenSeed(ret, obj) != 0) {
        stopReceivedForGetTokenFailed(ret, obj);
        return;
    }
    postOperation(QStringLiteral("GetHalvernDataUpdateTime"), keyAndToken(),
        &CloudAPI::resGetHalvernDataUpdateTime2, HttpClient::Post);
}

void CloudAPI::resGetHalvernDataUpdateTime2(int ret, HttpClient* obj)
{
    const QString label = QStringLiteral("データ更新日時");
    if (ret != 0) {
        info(label + QStringLiteral(" 受信失敗"));
        cascadeOrFinish(ret, obj, TagNone);
        return;
    }
    resultCode = QStringLiteral("-9999");
    const CloudReplies::Reply<QList<CloudReplies::UpdateTime>> reply
        = CloudReplies::updateTimes(*obj->getRecvData());
    resultCode = reply.reader.result();
    if (!reply.reader.accepted()) {
        // Nothing is pending and the request does not count as a success.
        ERR_LOG << "データ更新日時 受付失敗" << resultCode << reply.reader.errorText();
        downloadFailed = true;
    } else {
        for (const CloudReplies::UpdateTime& t : reply.records) {
            if (t.kind < 0 || t.kind >= DataKinds)
                continue;
            int count = 0;
            int stored = 0;
            DBSetting::getDataUpdate(t.kind, &count, &stored);
            if (stored < t.updateTime) {
                UpdateState& entry = updateList[t.kind];
                entry.updateTime = t.updateTime;
                entry.dataKind = t.kind;
                entry.pending = true;
            }
        }
    }
    info(label + QStringLiteral(" 受信完了"));
    cascadeOrFinish(0, obj, TagNone);
}

// ---- Downloads --------------------------------------------------------------------------------

void CloudAPI::downloadFirstPhase(
    int ret, HttpClient* obj, const QString& operation, Handler secondPhase, int method)
{
    if (resGetTokenSeed(ret, obj) != 0) {
        stopReceivedForGetTokenFailed(ret, obj);
        return;
    }
    postOperation(operation, keyAndToken(), secondPhase, method);
}

void CloudAPI::endDownload(int ret, HttpClient* obj, const QString& label, const QString& tag,
    const SoapReader& reader, int kind, bool clearKind, const std::function<bool()>& store)
{
    if (ret != 0) {
        info(label + QStringLiteral(" 受信失敗"));
        cascadeOrFinish(ret, obj, tag);
        return;
    }
    resultCode = reader.result();
    bool stored = false;
    if (!reader.accepted()) {
        // Refused, cut or garbled: the tables keep their rows.
        ERR_LOG << label << "受付失敗" << resultCode << reader.errorText();
    } else {
        stored = store();
        if (!stored)
            ERR_LOG << label << "保存失敗";
    }
    if (!stored) {
        // Still pending: its update time is not recorded, so the next data
        // request downloads it again.
        kindFailed[kind] = true;
        downloadFailed = true;
    } else if (clearKind && !kindFailed.value(kind)) {
        updateList[kind].pending = false;
    }
    info(label + QStringLiteral(" 受信完了"));
    cascadeOrFinish(0, obj, tag);
}

// Employees and their cards, then groups (kind 1).

void CloudAPI::getHalvernUser()
{
    startOperation(QStringLiteral("氏名マスタ"), &CloudAPI::resGetHalvernUser);
}

void CloudAPI::resGetHalvernUser(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernUser"), &CloudAPI::resGetHalvernUser2,
        HttpClient::Post);
}

void CloudAPI::resGetHalvernUser2(int ret, HttpClient* obj)
{
    const QString label = QStringLiteral("氏名マスタ");
    if (ret != 0) {
        DBMaster::removeMasterTemp();
        endDownload(ret, obj, label, TagUserReqEnd, SoapReader(), 1, false, {});
        return;
    }
    // One registration time for the whole download.
    const QString registered = HxClock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const CloudReplies::Reply<QList<QStringList>> reply
        = CloudReplies::users(*obj->getRecvData(), registered);
    endDownload(ret, obj, label, TagUserReqEnd, reply.reader, 1, false,
        [&] { return storeUsers(reply.records); });
}

bool CloudAPI::storeUsers(const QList<QStringList>& rows)
{
    // The reply was read whole before the copy is made, so a failed or
    // garbled reply never touches master.db; the swap keeps what the
    // terminal wrote meanwhile (DBMaster).
    if (!DBMaster::createMasterTemp())
        return false;
    bool ok = DBMaster::deleteAllUser2() && DBMaster::deleteAllCard2();
    int count = 0;
    for (int from = 0; ok && from < rows.size(); from += UserBatchRows) {
        QList<QStringList> batch = rows.mid(from, UserBatchRows);
        count += batch.size();
        info(QStringLiteral("氏名マスタ 登録中(%1件)").arg(count));
        ok = DBMaster::setUser2(&batch) && DBMaster::setCard2(&batch);
    }
    ok = ok && DBMaster::replaceMasterByTemp();
    if (!ok)
        DBMaster::removeMasterTemp();
    return ok;
}

void CloudAPI::getGroupMaster()
{
    startOperation(QStringLiteral("グループマスター"), &CloudAPI::resGetGroupMaster);
}

void CloudAPI::resGetGroupMaster(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetGroupMaster"), &CloudAPI::resGetGroupMaster2,
        HttpClient::Post);
}

void CloudAPI::resGetGroupMaster2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBMaster::Group>> reply;
    if (ret == 0)
        reply = CloudReplies::groups(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("グループマスター"), TagNone, reply.reader, 1, true,
        [&] { return DBMaster::replaceAllGroup(reply.records); });
}

// Stamp panel buttons (kind 2).

void CloudAPI::getHalvernPanel()
{
    startOperation(QStringLiteral("パネルデータ"), &CloudAPI::resGetHalvernPanel);
}

void CloudAPI::resGetHalvernPanel(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernPanel"), &CloudAPI::resGetHalvernPanel2,
        HttpClient::Post);
}

void CloudAPI::resGetHalvernPanel2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBPanel::PanelButton>> reply;
    if (ret == 0) {
        reply = CloudReplies::panels(*obj->getRecvData());
        Q_EMIT finishedGetPanel(ret, reply.reader.result());
    }
    endDownload(ret, obj, QStringLiteral("パネルデータ"), TagNone, reply.reader, 2, true,
        [&] { return DBPanel::replaceAllPanel(reply.records); });
}

// Inquiry tables (kind 3).

void CloudAPI::getHalvernShoukai()
{
    startOperation(QStringLiteral("照会データ"), &CloudAPI::resGetHalvernShoukai);
}

void CloudAPI::resGetHalvernShoukai(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernShoukai"),
        &CloudAPI::resGetHalvernShoukai2, HttpClient::Post);
}

void CloudAPI::resGetHalvernShoukai2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<CloudReplies::Shoukai> reply;
    if (ret == 0)
        reply = CloudReplies::shoukai(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("照会データ"), TagNone, reply.reader, 3, true, [&] {
        return DBShoukai::replaceShoukai(
                   reply.records.titles, reply.records.labels, reply.records.users)
            == 1;
    });
}

// Bulletin (kind 4).

void CloudAPI::getHalvernBulletin()
{
    startOperation(QStringLiteral("掲示板データ"), &CloudAPI::resGetHalvernBulletin);
}

void CloudAPI::resGetHalvernBulletin(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernBulletin"),
        &CloudAPI::resGetHalvernBulletin2, HttpClient::Post);
}

void CloudAPI::resGetHalvernBulletin2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<DBBulletin::Bulletin> reply;
    if (ret == 0)
        reply = CloudReplies::bulletin(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("掲示板データ"), TagNone, reply.reader, 4, true,
        [&] { return DBBulletin::replaceBulletin({reply.records}); });
}

// Operation settings (kind 5).

void CloudAPI::getHalvernSetting()
{
    startOperation(QStringLiteral("運用設定データ"), &CloudAPI::resGetHalvernSetting);
}

void CloudAPI::resGetHalvernSetting(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernSetting"),
        &CloudAPI::resGetHalvernSetting2, HttpClient::Post);
}

void CloudAPI::resGetHalvernSetting2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBSetting::Downloaded>> reply;
    if (ret == 0)
        reply = CloudReplies::settings(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("運用設定データ"), TagNone, reply.reader, 5, true,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

// Communication cycle (kind 6).

void CloudAPI::getCommCycle()
{
    startOperation(QStringLiteral("通信周期"), &CloudAPI::resGetCommCycle);
}

void CloudAPI::resGetCommCycle(int ret, HttpClient* obj)
{
    downloadFirstPhase(
        ret, obj, QStringLiteral("GetCommCycle"), &CloudAPI::resGetCommCycle2, HttpClient::Post);
}

void CloudAPI::resGetCommCycle2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBSetting::Downloaded>> reply;
    if (ret == 0)
        reply = CloudReplies::commCycle(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("通信周期"), TagNone, reply.reader, 6, true,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

// Chime settings (kind 8).

void CloudAPI::getHalvernChime()
{
    startOperation(QStringLiteral("チャイム設定データ"), &CloudAPI::resGetHalvernChime);
}

void CloudAPI::resGetHalvernChime(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernChime"), &CloudAPI::resGetHalvernChime2,
        HttpClient::Post);
}

void CloudAPI::resGetHalvernChime2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBSetting::Downloaded>> reply;
    if (ret == 0)
        reply = CloudReplies::chimes(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("チャイム設定データ"), TagNone, reply.reader, 8, true,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

// Alerts (kind 9).

void CloudAPI::getHalvernAlert()
{
    startOperation(QStringLiteral("アラートデータ"), &CloudAPI::resGetHalvernAlert);
}

void CloudAPI::resGetHalvernAlert(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernAlert"), &CloudAPI::resGetHalvernAlert2,
        HttpClient::Post);
}

void CloudAPI::resGetHalvernAlert2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBAlert::Received>> reply;
    if (ret == 0)
        reply = CloudReplies::alerts(*obj->getRecvData());
    const uint received = uint(HxClock::currentSecs());
    endDownload(ret, obj, QStringLiteral("アラートデータ"), TagNone, reply.reader, 9, true,
        [&] { return DBAlert::replaceAlerts(reply.records, received); });
}

// Shifts, then work categories (kind 10). The shift reply can be large and
// comes in the reply file.

void CloudAPI::getHalvernShift()
{
    startOperation(QStringLiteral("シフトスケジュールデータ"), &CloudAPI::resGetHalvernShift);
}

void CloudAPI::resGetHalvernShift(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernShift"), &CloudAPI::resGetHalvernShift2,
        HttpClient::PostToFile);
}

void CloudAPI::resGetHalvernShift2(int ret, HttpClient* obj)
{
    const QString label = QStringLiteral("シフトスケジュールデータ");
    if (ret != 0) {
        endDownload(ret, obj, label, TagShiftReqEnd, SoapReader(), 10, false, {});
        return;
    }
    QFile file;
    if (!openReplyFile(&file)) {
        ERR_LOG << "Open Failed " << HttpClient::tempFilePath();
        info(label + QStringLiteral(" 受信失敗"));
        cascadeOrFinish(-1, obj, TagShiftReqEnd);
        return;
    }
    const CloudReplies::Reply<QList<DBShift::ShiftRow>> reply = CloudReplies::shifts(&file);
    file.close();
    endDownload(ret, obj, label, TagShiftReqEnd, reply.reader, 10, false,
        [&] { return DBShift::replaceShifts(reply.records, int(HxClock::currentSecs())); });
}

void CloudAPI::getKinkuMaster()
{
    startOperation(QStringLiteral("勤務区分マスター"), &CloudAPI::resGetKinkuMaster);
}

void CloudAPI::resGetKinkuMaster(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetKinkuMaster"), &CloudAPI::resGetKinkuMaster2,
        HttpClient::Post);
}

void CloudAPI::resGetKinkuMaster2(int ret, HttpClient* obj)
{
    CloudReplies::Reply<QList<DBKinmuKubun::Kinku>> reply;
    if (ret == 0)
        reply = CloudReplies::kinkus(*obj->getRecvData());
    endDownload(ret, obj, QStringLiteral("勤務区分マスター"), TagNone, reply.reader, 10, true,
        [&] { return DBKinmuKubun::replaceAllKinku(reply.records); });
}

bool CloudAPI::openReplyFile(QFile* file)
{
    // Never through a link planted at the reply file's path.
    const int fd = ::open(QFile::encodeName(HttpClient::tempFilePath()).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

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
    if (resGetTokenSeed(ret, obj) != 0) {
        disconnect(http, nullptr, this, nullptr);
        const QString code = tokenFailureText();
        endDirectOperation();
        Q_EMIT finishedGetServiceName(code);
        return;
    }
    postOperation(QStringLiteral("GetServiceName"), keyAndToken(), &CloudAPI::resGetServiceName2,
        HttpClient::Post);
}

void CloudAPI::resGetServiceName2(int ret, HttpClient* obj)
{
    disconnect(http, nullptr, this, nullptr);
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
    firmwareSize = 0;
    firmwareHash.clear();
    startOperation(
        QStringLiteral("最新ファームウェアバージョン"), &CloudAPI::resGetFirmwareVersion);
}

void CloudAPI::resGetFirmwareVersion(int ret, HttpClient* obj)
{
    if (resGetTokenSeed(ret, obj) != 0) {
        disconnect(http, nullptr, this, nullptr);
        const QString code = tokenFailureText();
        endDirectOperation();
        Q_EMIT finishedFirmwareVersion(code, QString(), 0, QString());
        return;
    }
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
    startOperation(QStringLiteral("ファームウェア更新データ"), &CloudAPI::resGetFirmwareFile);
}

void CloudAPI::resGetFirmwareFile(int ret, HttpClient* obj)
{
    if (resGetTokenSeed(ret, obj) != 0) {
        disconnect(http, nullptr, this, nullptr);
        const QString code = tokenFailureText();
        endDirectOperation();
        Q_EMIT finishedGetFirmware(code);
        return;
    }
    connectFinish(&CloudAPI::resGetFirmwareFile2);
    connect(http, &HttpClient::downProgress, this, &CloudAPI::downloadProgress);
    const QString op = QStringLiteral("GetFirmwareFile");
    http->httpRequest(HttpClient::PostToFile, m_serviceUrl, SoapMessage::headers(m_serviceUrl, op),
        SoapMessage::envelope(m_serviceUrl, op, keyAndToken()));
}

void CloudAPI::resGetFirmwareFile2(int ret, HttpClient* obj)
{
    Q_UNUSED(obj)
    disconnect(http, nullptr, this, nullptr);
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
            inData = xml.name() == QLatin1String("firmware_data");
            sawData = sawData || inData;
            inResult = xml.name() == QLatin1String("result");
            if (inResult)
                result.clear();
        } else if (token == QXmlStreamReader::Characters) {
            if (inData) {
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
    const bool whole = !xml.hasError() && decodeOk;
    result = result.trimmed();
    bool numeric = false;
    const int code = result.toInt(&numeric);
    const QString hash = QString::fromLatin1(md5.result().toHex());
    const bool matches = whole && hasResult && numeric && code == 0 && sawData && firmwareSize > 0
        && !firmwareHash.isEmpty() && size == firmwareSize
        && hash.compare(firmwareHash, Qt::CaseInsensitive) == 0;
    if (!matches) {
        ERR_LOG << "ファームウェア 不一致" << (whole ? QString() : xml.errorString()) << result
                << int(size) << firmwareSize << (hash == firmwareHash.toLower());
        if (hasResult && numeric && code != 0)
            resultCode = result;
    }
    return matches;
}
