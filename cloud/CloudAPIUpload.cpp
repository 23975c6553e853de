/*
 * Uploads stored stamps in batches, reports the terminal's settings and stamp counts, and
 * registers a card for a user. Each transfer first requests a token seed, and the handler of that
 * reply posts the data. Accepted rows wait in acceptedRowIds until the next batch is built, which
 * marks them sent in the transaction that takes the following rows. Stamp batches and the report
 * end in cascadeOrFinish with a tag, whereas the card registration ends by itself with its own
 * signal.
 */
#include "CloudAPI.h"

#include "CloudAPISteps.h"
#include "CloudLogText.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "MyDebug.h"
#include "SoapMessage.h"
#include "SoapReader.h"
#include "XSystem.h"

#include <QDateTime>

// Stamp upload, terminal report and card registration.

using namespace CloudAPISteps;

namespace
{

// The most rows one request carries, and the page size when everything is resent.
constexpr int BatchRows = 200;
// Capacity of the two arrays that getParamAllForCloud fills; both must have this size.
constexpr int ReportRoom = 128;

} // namespace

// ---- Stamp upload -------------------------------------------------------------------------

void CloudAPI::dakokuDataSending()
{
    buildBatch(false);
}

void CloudAPI::sendDakokuData()
{
    buildBatch(true);
}

// Puts the next rows into stampBatch as XML and starts the token request for them, or emits
// receiveFinish if there are none. In a full resend stampCount is also the read position: counted
// from 0, 450 rows are read at 0, 200 and 400, and the read at 450 finds the end.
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
            // Rows that a failed call may have left in the list must not be sent; the empty list
            // then makes this the last batch.
            rows.clear();
        }
        acceptedRowIds.clear();
        read = !rows.isEmpty();
    }
    if (!read) {
        lastBatch = true;
    } else {
        // Counted when the batch is built, not when it is accepted, since the next page of a full
        // resend starts here.
        stampCount += rows.size();
        int number = 0;
        for (const QStringList& row : rows) {
            ++selftick;
            ++number;
            // An incomplete row is only logged; it still goes into the batch and its id is
            // recorded below.
            if (manual
                && (row.value(0).isEmpty() || row.value(1).isEmpty() || row.value(2).isEmpty()
                    || row.value(3).isEmpty())) {
                ERR_LOG << "ゴミ打刻データ？ " << number << row.value(0) << row.value(1)
                        << row.value(2) << row.value(3) << row.value(4);
            }
            // Column 5 is the row id, by which endBatch later hands the accepted rows over for
            // marking.
            batchRowIds.append(row.value(5).toInt());
            stampBatch += SoapMessage::stampRaw(row);
        }
    }
    stampBatch += QStringLiteral("</stamps>");
    // Nothing is posted on this last pass, but outside a full resend it is still needed: its read
    // above marked the batch before it as sent.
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

// Shared by the automatic and the manual upload, which differ only in the handler of the reply.
// stampBatch is appended as it is, being XML already.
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

// Without a token the manual upload is wound up right here, not through cascadeOrFinish.
void CloudAPI::resPutStampRawByManual(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (resGetTokenSeed(ret, obj) == 0) {
        postStamps(&CloudAPI::resPutStampRaw2ByManual);
        return;
    }
    const quint8 mode = dataRequestMode;
    // Must come before the reset below, so that rows the service has already accepted are recorded
    // as sent and not offered again.
    markAcceptedBatch();
    if (mode == 5) {
        IFO_LOG << "全打刻データ 送信失敗";
    } else {
        IFO_LOG << "打刻データ 送信失敗";
        DBDakoku::resetDakokuCloudSendStatus();
    }
    disconnect(http, nullptr, this, nullptr);
    resultCode = tokenFailureText();
    // Mode and m_running are cleared before the signal, so its slots find the client idle; queued
    // work is scheduled only after it.
    dataRequestMode = 0;
    http->endCycle();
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

// Records the last accepted batch when no further read follows to do it. After a full resend there
// is nothing to record, as endBatch keeps no ids in mode 5.
void CloudAPI::markAcceptedBatch()
{
    if (acceptedRowIds.isEmpty())
        return;
    if (!DBDakoku::setDakokuCloudSendSuccess(acceptedRowIds))
        ERR_LOG << "送信済み記録失敗" << int(acceptedRowIds.size());
    acceptedRowIds.clear();
}

// Common end of both upload ways. An accepted batch passes its ids on and reports 0; otherwise its
// rows are released and an error code is reported, both under the tag of the way in use.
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
        // ret is 0 here although the service refused the batch, so the reader's code has to
        // replace it or the refusal would look like success.
        code = reader.failureCode();
        ERR_LOG << "打刻データ 受付失敗" << resultCode
                << (reader.complete() ? QString() : reader.errorText())
                << CloudLogText::excerpt(*obj->getRecvData(), 200);
    }
    // Gives back the rows that buildBatch marked as being sent. A full resend marked none, so it
    // has nothing to undo.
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
    // The first empty name ends the list: with 30 settings filled in, the loop stops at index 30,
    // and a full array stops it at ReportRoom.
    for (int i = 0; i < ReportRoom && !items[i].isEmpty(); ++i) {
        settings += QStringLiteral("<HalvernSetting>")
            + SoapMessage::element(QStringLiteral("name"), items[i])
            + SoapMessage::element(QStringLiteral("value"), QString::number(values[i]))
            + QStringLiteral("</HalvernSetting>");
    }

    // One group of stamps in the report; the prefix goes before each of its entry names.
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
    // The call stands before "&& all" so that a failed group does not keep the later ones from
    // being read.
    for (Count& c : counts)
        all = DBDakoku::getDakokuCountMaxMin(&c.count, &c.oldest, &c.newest, c.target) && all;
    // If one group could not be read, all counts and dates are left out, but the settings are
    // still reported.
    if (all) {
        const auto entry = [](const QString& name, const QString& value) {
            return QStringLiteral("<HalvernSetting>")
                + SoapMessage::element(QStringLiteral("name"), name)
                + SoapMessage::element(QStringLiteral("value"), value)
                + QStringLiteral("</HalvernSetting>");
        };
        // Counts are sent for every group, even at 0. With 5 stamps, all sent, these are
        // stamp_count 5, unsent_stamp_count 0 and sent_stamp_count 5; dates then follow for the
        // first and last group only.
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
    // A transport failure ends the step before the reply is touched; a refusal is handled further
    // down with the reader's code.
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
    // The values are captured by copy because the work may run only after this call has returned.
    runOrQueue([this, id, idm, date] { doPutUserIDm(id, idm, date); },
        [this] { Q_EMIT finishedPutUserIDm(QStringLiteral("-9999")); });
}

void CloudAPI::doPutUserIDm(int id, const QString& idm, const QString& date)
{
    m_running = true;
    info(QStringLiteral("非接触IDm・UID更新データ 送信中"));
    // Kept in members because the request body is built only once the token reply is in;
    // resPutUserIDm2 clears them.
    userId = id;
    idmValue = idm;
    idmUpdateTime = date;
    connectFinish(&CloudAPI::resPutUserIDm);
    getTokenSeed();
}

void CloudAPI::resPutUserIDm(int ret, HttpClient* obj)
{
    DBG_LOG << "ret:" << ret;
    if (directTokenFailed(
            ret, obj, [this](const QString& code) { Q_EMIT finishedPutUserIDm(code); }))
        return;
    // id_code is padded with zeros to nine digits, so user 123 is sent as 000000123.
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
        // A refusal with result 5 is reported as "5", but a "0" from a reply that is not accepted,
        // with failureCode at -9999, becomes "-9999".
        if (reader.failureCode() == -9999 && !reader.accepted())
            code = QStringLiteral("-9999");
    } else {
        // A transport failure is reported here by its own number, not as "-9999".
        code = QString::number(ret);
    }
    resultCode = code;
    userId = 0;
    idmValue.clear();
    idmUpdateTime.clear();
    // The message goes by the transport alone; whether the service took the card is told by the
    // code in the signal.
    info(ret == 0 ? QStringLiteral("非接触IDm・UID更新データ 送信完了")
                  : QStringLiteral("非接触IDm・UID更新データ 送信失敗"));
    endDirectOperation();
    Q_EMIT finishedPutUserIDm(code);
}
