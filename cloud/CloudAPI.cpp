#include "CloudAPI.h"

#include "CloudLogText.h"
#include "CloudReplies.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "SoapMessage.h"
#include "SoapReader.h"
#include "XSystem.h"

#include <QDateTime>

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
        ERR_LOG << "リクエスト実行中のためエラー" << "queue full";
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
            settings += entry(QStringLiteral("%1stamp_count").arg(prefix), QString::number(c.count));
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
            + SoapMessage::element(
                QStringLiteral("id_code"), QStringLiteral("%1").arg(userId, 9, 10, QLatin1Char('0')))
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
        ERR_LOG << label << "受付失敗" << resultCode << reader.errorText();
    } else {
        stored = store();
        if (!stored)
            ERR_LOG << label << "保存失敗";
    }
    if (!stored) {
        kindFailed[kind] = true;
        downloadFailed = true;
    } else if (clearKind && !kindFailed.value(kind)) {
        updateList[kind].pending = false;
    }
    info(label + QStringLiteral(" 受信完了"));
    cascadeOrFinish(0, obj, tag);
}

// Not built yet: each download is passed over with its kind left pending,
// so the data request goes on and reports that it did not complete.
#define HX_CLOUD_DOWNLOAD_LATER(request, first, second, kind, tag)                                 \
    void CloudAPI::request()                                                                       \
    {                                                                                              \
        ERR_LOG << #request << "is not built yet; passed over";                                    \
        kindFailed[kind] = true;                                                                   \
        downloadFailed = true;                                                                     \
        Q_EMIT receiveFinish(0, tag);                                                              \
    }                                                                                              \
    void CloudAPI::first(int, HttpClient*) {}                                                      \
    void CloudAPI::second(int, HttpClient*) {}

HX_CLOUD_DOWNLOAD_LATER(getHalvernUser, resGetHalvernUser, resGetHalvernUser2, 1, TagUserReqEnd)
HX_CLOUD_DOWNLOAD_LATER(getGroupMaster, resGetGroupMaster, resGetGroupMaster2, 1, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getHalvernPanel, resGetHalvernPanel, resGetHalvernPanel2, 2, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getHalvernShoukai, resGetHalvernShoukai, resGetHalvernShoukai2, 3, TagNone)
HX_CLOUD_DOWNLOAD_LATER(
    getHalvernBulletin, resGetHalvernBulletin, resGetHalvernBulletin2, 4, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getHalvernSetting, resGetHalvernSetting, resGetHalvernSetting2, 5, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getCommCycle, resGetCommCycle, resGetCommCycle2, 6, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getHalvernChime, resGetHalvernChime, resGetHalvernChime2, 8, TagNone)
HX_CLOUD_DOWNLOAD_LATER(getHalvernAlert, resGetHalvernAlert, resGetHalvernAlert2, 9, TagNone)
HX_CLOUD_DOWNLOAD_LATER(
    getHalvernShift, resGetHalvernShift, resGetHalvernShift2, 10, TagShiftReqEnd)
HX_CLOUD_DOWNLOAD_LATER(getKinkuMaster, resGetKinkuMaster, resGetKinkuMaster2, 10, TagNone)

bool CloudAPI::storeUsers(const QList<QStringList>& rows)
{
    Q_UNUSED(rows)
    return false;
}

// ---- Server check and firmware ------------------------------------------------------------------

void CloudAPI::getServiceName()
{
    runOrQueue([this] { doGetServiceName(); },
        [this] { Q_EMIT finishedGetServiceName(QStringLiteral("-9999")); });
}

void CloudAPI::doGetServiceName()
{
    ERR_LOG << "GetServiceName is not built yet; refused";
    Q_EMIT finishedGetServiceName(QStringLiteral("-9999"));
}

void CloudAPI::resGetServiceName(int, HttpClient*) {}
void CloudAPI::resGetServiceName2(int, HttpClient*) {}

void CloudAPI::getFirmwareVersion()
{
    runOrQueue([this] { doGetFirmwareVersion(); },
        [this] {
            Q_EMIT finishedFirmwareVersion(QStringLiteral("-9999"), QString(), 0, QString());
        });
}

void CloudAPI::doGetFirmwareVersion()
{
    ERR_LOG << "GetFirmwareVersion is not built yet; refused";
    Q_EMIT finishedFirmwareVersion(QStringLiteral("-9999"), QString(), 0, QString());
}

void CloudAPI::resGetFirmwareVersion(int, HttpClient*) {}
void CloudAPI::resGetFirmwareVersion2(int, HttpClient*) {}

void CloudAPI::getFirmwareFile()
{
    runOrQueue([this] { doGetFirmwareFile(); },
        [this] { Q_EMIT finishedGetFirmware(QStringLiteral("-9999")); });
}

void CloudAPI::doGetFirmwareFile()
{
    ERR_LOG << "GetFirmwareFile is not built yet; refused";
    Q_EMIT finishedGetFirmware(QStringLiteral("-9999"));
}

void CloudAPI::resGetFirmwareFile(int, HttpClient*) {}
void CloudAPI::resGetFirmwareFile2(int, HttpClient*) {}

bool CloudAPI::firmwareReplyMatches()
{
    return false;
}
