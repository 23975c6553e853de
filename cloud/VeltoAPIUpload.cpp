#include "VeltoAPI.h"

#include "DB.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HttpClient.h"
#include "HxRoot.h"
#include "MyDebug.h"
#include "VeltoAPISteps.h"
#include "VeltoJson.h"
#include "XSystem.h"

#include <QFileInfo>
#include <QVector>

// Stamp upload, card registration and terminal report.

using namespace VeltoAPISteps;

namespace
{

// The report carries at most this many setting and chime entries.
constexpr int kInfoRoom = 512;

} // namespace

// ---- Stamps ----------------------------------------------------------------------

void VeltoAPI::putStamp()
{
    const int mode = dataRequestMode;
    Q_EMIT apiInfo(mode, QStringLiteral("打刻データ 送信中 %1件").arg(sentCount));
    const auto send = [this] {
        post(QStringLiteral("/putStamp"),
            VeltoJson::frame(
                m_clientKey, token, QStringLiteral("\"stamps\":[%1]").arg(batchStamps)),
            &VeltoAPI::resPutStamp);
    };

    // A batch that waited for a new token goes again, the same rows.
    if (batchCount > 0 && !batchStamps.isEmpty()) {
        IFO_LOG << "打刻件数" << batchCount << "再送";
        send();
        return;
    }

    batchRowIds.clear();
    batchStamps.clear();
    QList<QStringList> rows;
    bool read = false;
    if (mode == 5) {
        read = DBDakoku::getDakokuAll2(&rows, StampBatchRows, sentCount);
    } else if (mode == 6) {
        // The period's pages are read without a mark; the page accepted last
        // and the next one are marked below, in one commit.
        read = periodStart.isValid() && periodEnd.isValid()
            && DBDakoku::getDakokuPart2(&rows, periodStart, periodEnd, StampBatchRows, sentCount);
    } else {
        if (!stampsTaken) {
            // Rows a request before this one left half sent (the program
            // ended while a batch was out) are unsent again.
            DBDakoku::resetDakokuCloudSendStatus();
            stampsTaken = true;
        }
        // The batch accepted last gets its upload time, and the next one is
        // read and marked being sent, in one commit.
        read = DBDakoku::markSentAndTakeUnsend(
            acceptedRowIds, &rows, StampBatchRows, DBDakoku::UnsendOldEnough);
        if (!read)
            ERR_LOG << "打刻データ 読込失敗" << int(acceptedRowIds.size());
        acceptedRowIds.clear();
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
        markAcceptedBatch();
        DBDakoku::trimDakokuSent(50000);
        // The database reaches the flash before the request ends.
        DB::getInstance()->sync();
        Q_EMIT receiveFinish(0, kStampDone);
        return;
    }

    if (mode == 6) {
        // The page accepted last gets its upload time and this one is marked
        // being sent, in one commit.
        if (!DBDakoku::markSentAndSending(acceptedRowIds, batchRowIds))
            ERR_LOG << "送信中の印を付けられない";
        acceptedRowIds.clear();
        stampsTaken = true;
    }
    batchCount = rows.size();
    batchStamps = stamps.join(QLatin1Char(','));
    IFO_LOG << "打刻件数" << batchCount;
    send();
}

void VeltoAPI::resPutStamp(int ret, HttpClient* obj)
{
    readReply(ret, obj, {});
    const int mode = dataRequestMode;

    if (ret == 0 && resultCode == 0) {
        sentCount += batchCount;
        batchCount = 0;
        // Marked with the next read, on the rows still being sent: one
        // corrected meanwhile went back to unsent and is sent again.
        if (mode != 5)
            acceptedRowIds = batchRowIds;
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
    // Not accepted: the batch is unsent again, for the next upload; the one
    // accepted before it keeps its upload time.
    markAcceptedBatch();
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
    const QString members
        = QStringLiteral("\"id_code\":%1,\"idm_no\":%2")
              .arg(VeltoJson::str(QStringLiteral("%1").arg(employeeId, 9, 10, QLatin1Char('0'))),
                  VeltoJson::str(idm));
    postStep(QStringLiteral("非接触IDm・UID更新データ 送信中"), QStringLiteral("/putUserIDm"),
        &VeltoAPI::resPutUserIDm, members);
}

void VeltoAPI::resPutUserIDm(int ret, HttpClient* obj)
{
    readReply(ret, obj, {});
    idm.clear();
    idmUpdateTime.clear();
    endStep(ret, obj,
        ret == 0 && resultCode == 0 ? QStringLiteral("非接触IDm・UID更新データ 送信完了")
                                    : QStringLiteral("非接触IDm・UID更新データ 送信失敗"),
        ret, kIdmDone);
}

void VeltoAPI::putHalvernInfo()
{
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
    postStep(QStringLiteral("ハルバーン状態 送信中"), QStringLiteral("/putHalvernInfo"),
        &VeltoAPI::resPutHalvernInfo,
        QStringLiteral("\"infos\":[%1]").arg(entries.join(QLatin1Char(','))));
}

void VeltoAPI::resPutHalvernInfo(int ret, HttpClient* obj)
{
    readReply(ret, obj, {});
    const bool accepted = ret == 0 && resultCode == 0;
    // A report the service refused ends the request as failed, like one that
    // got no answer.
    endStep(ret, obj,
        accepted ? QStringLiteral("ハルバーン状態 送信完了")
                 : QStringLiteral("ハルバーン状態 送信失敗"),
        ret != 0 ? ret : resultCode, kReportDone);
}
