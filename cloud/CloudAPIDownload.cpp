#include "CloudAPI.h"

#include "CloudAPISteps.h"
#include "CloudReplies.h"
#include "DBAlert.h"
#include "DBBulletin.h"
#include "DBKinmuKubun.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "SoapReader.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

// The update check and the downloads of the data request.

using namespace CloudAPISteps;

namespace
{

constexpr int UserBatchRows = 100;

} // namespace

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
