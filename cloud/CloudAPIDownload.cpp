/*
 * Finds out which kinds of data are newer on the service than the stored update times, fetches
 * those kinds and replaces the local tables with them. The update check fills updateList, the
 * cascade starts a download for a pending kind, and the table in row() supplies its label,
 * operation, handlers and closing tag. The first phases get the token and post the operation; the
 * second phases parse the reply and give endDownload a closure that stores it. A rejected reply or
 * a failed save still ends its step with 0, so the remaining kinds get their turn, whereas a
 * transport failure or a missing token ends the whole data request. updateList and kindFailed are
 * indexed by kind and start afresh with each data request.
 */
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
#include "DownloadedData.h"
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

// Rows stored per step of the employee download; each step also sends one progress text.
constexpr int UserBatchRows = 100;

// A second phase's reply as `parse` reads it; without a reply, one that
// counts as not accepted.
template <class T>
CloudReplies::Reply<T> replyOf(
    int ret, HttpClient* obj, CloudReplies::Reply<T> (*parse)(const QByteArray&))
{
    // On a transport failure the receive buffer is not touched and the reply stays as constructed.
    // endDownload looks at ret before the reader, so the handlers using this need no failure
    // branch of their own.
    CloudReplies::Reply<T> reply;
    if (ret == 0)
        reply = parse(*obj->getRecvData());
    return reply;
}

} // namespace

// ---- Update check ---------------------------------------------------------------------------

void CloudAPI::getHalvernDataUpdateTime()
{
    // The update check belongs to no kind and has no row in the download table, so its label and
    // operation are given directly here and in its two phases.
    startOperation(QStringLiteral("データ更新日時"), &CloudAPI::resGetHalvernDataUpdateTime);
}

void CloudAPI::resGetHalvernDataUpdateTime(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, QStringLiteral("GetHalvernDataUpdateTime"),
        &CloudAPI::resGetHalvernDataUpdateTime2, HttpClient::Post);
}

void CloudAPI::resGetHalvernDataUpdateTime2(int ret, HttpClient* obj)
{
    const QString label = QStringLiteral("データ更新日時");
    if (ret != 0) {
        info(label + QStringLiteral(" 受信失敗"));
        // Passing the non-zero code on makes recieveCB end the data request, since without the
        // list of times there is nothing to choose downloads from.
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
            // The kind comes from the reply and is used as an index into updateList, which has
            // DataKinds entries, so a kind outside that range is skipped.
            if (t.kind < 0 || t.kind >= DataKinds)
                continue;
            int count = 0;
            int stored = 0;
            DBSetting::getDataUpdate(t.kind, &count, &stored);
            // Only a later time counts: with 100 stored, an announced 100 leaves the kind alone
            // and 101 marks it pending.
            if (stored < t.updateTime) {
                UpdateState& entry = updateList[t.kind];
                // The new time is only remembered here. finishUpdateCheck writes it to the
                // settings after the downloads, and only for a kind that is no longer pending.
                entry.updateTime = t.updateTime;
                entry.dataKind = t.kind;
                entry.pending = true;
            }
        }
    }
    info(label + QStringLiteral(" 受信完了"));
    // The step ends with 0 even when the reply was rejected. No kind is pending then, so the
    // cascade goes straight on to the steps after the downloads, and downloadFailed carries the
    // failure to the final result.
    cascadeOrFinish(0, obj, TagNone);
}

// ---- Downloads --------------------------------------------------------------------------------

struct CloudAPI::DownloadRow {
    // Of the progress texts "<label> 受信中", "<label> 受信完了", "<label> 受信失敗".
    QString label;
    // The SOAP operation name, used for both the request headers and the envelope.
    QString operation;
    // The kind of the update list the download belongs to.
    int kind;
    // The cascade tag the second phase ends with.
    QString tag;
    // Whether its success clears the kind's pending flag: not for a download
    // another one of the kind follows.
    bool clearsKind;
    // HttpClient::Post, or PostToFile for a reply that can be large.
    int method;
    Handler firstPhase;
    Handler secondPhase;
};

// Users and shifts are the two rows that do not clear their kind, because groups and work
// categories follow them. Their tags make recieveCB start that second download; the other rows end
// with TagNone, which sends the cascade back to the list of pending kinds.
const CloudAPI::DownloadRow& CloudAPI::row(Download download)
{
    // In the order of the enumeration.
    static const DownloadRow table[] = {
        {QStringLiteral("氏名マスタ"), QStringLiteral("GetHalvernUser"), 1, TagUserReqEnd, false,
            HttpClient::Post, &CloudAPI::resGetHalvernUser, &CloudAPI::resGetHalvernUser2},
        {QStringLiteral("グループマスター"), QStringLiteral("GetGroupMaster"), 1, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetGroupMaster, &CloudAPI::resGetGroupMaster2},
        {QStringLiteral("パネルデータ"), QStringLiteral("GetHalvernPanel"), 2, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernPanel, &CloudAPI::resGetHalvernPanel2},
        {QStringLiteral("照会データ"), QStringLiteral("GetHalvernShoukai"), 3, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernShoukai, &CloudAPI::resGetHalvernShoukai2},
        {QStringLiteral("掲示板データ"), QStringLiteral("GetHalvernBulletin"), 4, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernBulletin, &CloudAPI::resGetHalvernBulletin2},
        {QStringLiteral("運用設定データ"), QStringLiteral("GetHalvernSetting"), 5, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernSetting, &CloudAPI::resGetHalvernSetting2},
        {QStringLiteral("通信周期"), QStringLiteral("GetCommCycle"), 6, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetCommCycle, &CloudAPI::resGetCommCycle2},
        {QStringLiteral("チャイム設定データ"), QStringLiteral("GetHalvernChime"), 8, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernChime, &CloudAPI::resGetHalvernChime2},
        {QStringLiteral("アラートデータ"), QStringLiteral("GetHalvernAlert"), 9, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetHalvernAlert, &CloudAPI::resGetHalvernAlert2},
        {QStringLiteral("シフトスケジュールデータ"), QStringLiteral("GetHalvernShift"), 10,
            TagShiftReqEnd, false, HttpClient::PostToFile, &CloudAPI::resGetHalvernShift,
            &CloudAPI::resGetHalvernShift2},
        {QStringLiteral("勤務区分マスター"), QStringLiteral("GetKinkuMaster"), 10, TagNone, true,
            HttpClient::Post, &CloudAPI::resGetKinkuMaster, &CloudAPI::resGetKinkuMaster2},
    };
    // The enumerator itself is the index, so a new download needs its enumerator and its row at
    // the same position.
    return table[int(download)];
}

void CloudAPI::startDownload(Download download)
{
    const DownloadRow& r = row(download);
    startOperation(r.label, r.firstPhase);
}

void CloudAPI::downloadFirstPhase(int ret, HttpClient* obj, Download download)
{
    const DownloadRow& r = row(download);
    downloadFirstPhase(ret, obj, r.operation, r.secondPhase, r.method);
}

// The token has to be checked before keyAndToken() is called, because resGetTokenSeed is what sets
// the token. After a failure nothing may be posted: stopReceivedForGetTokenFailed has already
// ended the data request by the time it returns.
void CloudAPI::downloadFirstPhase(
    int ret, HttpClient* obj, const QString& operation, Handler secondPhase, int method)
{
    if (resGetTokenSeed(ret, obj) != 0) {
        stopReceivedForGetTokenFailed(ret, obj);
        return;
    }
    postOperation(operation, keyAndToken(), secondPhase, method);
}

void CloudAPI::endDownload(int ret, HttpClient* obj, Download download, const SoapReader& reader,
    const std::function<bool()>& store)
{
    const DownloadRow& r = row(download);
    // Neither the reader nor the store closure is used on this path, so callers may pass an empty
    // function and a plain SoapReader together with a non-zero code. With a code of 0 the closure
    // has to be callable.
    if (ret != 0) {
        info(r.label + QStringLiteral(" 受信失敗"));
        cascadeOrFinish(ret, obj, r.tag);
        return;
    }
    resultCode = reader.result();
    bool stored = false;
    if (!reader.accepted()) {
        // Refused, cut or garbled: the tables keep their rows.
        ERR_LOG << r.label << "受付失敗" << resultCode << reader.errorText();
    } else {
        DownloadedData::replacing();
        stored = store();
        if (!stored)
            ERR_LOG << r.label << "保存失敗";
    }
    if (!stored) {
        // Still pending: its update time is not recorded, so the next data
        // request downloads it again.
        kindFailed[r.kind] = true;
        downloadFailed = true;
    } else if (r.clearsKind && !kindFailed.value(r.kind)) {
        // Two downloads can share a kind. If the users failed and the groups then succeeded,
        // kindFailed[1] is still set and kind 1 stays pending, so the next data request fetches
        // both again.
        updateList[r.kind].pending = false;
    }
    info(r.label + QStringLiteral(" 受信完了"));
    // The code is 0 even when nothing was stored, because one bad kind must not keep the others
    // from being downloaded.
    cascadeOrFinish(0, obj, r.tag);
}

// Employees and their cards, then groups (kind 1).

void CloudAPI::getHalvernUser()
{
    startDownload(Download::Users);
}

void CloudAPI::resGetHalvernUser(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Users);
}

// Written out instead of using replyOf, because the parser needs the registration time as a second
// argument and a failed transfer also has to remove the temporary master.
void CloudAPI::resGetHalvernUser2(int ret, HttpClient* obj)
{
    if (ret != 0) {
        DBMaster::removeMasterTemp();
        endDownload(ret, obj, Download::Users, SoapReader(), {});
        return;
    }
    // One registration time for the whole download.
    const QString registered = HxClock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const CloudReplies::Reply<QList<QStringList>> reply
        = CloudReplies::users(*obj->getRecvData(), registered);
    // The closure holds the reply by reference. That works because endDownload runs it before
    // returning and does not keep it.
    endDownload(ret, obj, Download::Users, reply.reader, [&] { return storeUsers(reply.records); });
}

bool CloudAPI::storeUsers(const QList<QStringList>& rows)
{
    // The reply was read whole before the copy is made, so a failed or
    // garbled reply never touches master.db; the swap keeps what the
    // terminal wrote meanwhile (DBMaster).
    if (!DBMaster::createMasterTemp())
        return false;
    // Only the temporary copy is emptied and refilled; the tables in use keep their rows until the
    // swap.
    bool ok = DBMaster::deleteAllUser2() && DBMaster::deleteAllCard2();
    int count = 0;
    // A reply of 250 rows is stored as 100, 100 and 50, with progress texts for 100, 200 and 250.
    // The first failing batch ends the loop. An accepted reply without rows skips the loop, and
    // the emptied copy is swapped in.
    for (int from = 0; ok && from < rows.size(); from += UserBatchRows) {
        QList<QStringList> batch = rows.mid(from, UserBatchRows);
        count += batch.size();
        info(QStringLiteral("氏名マスタ 登録中(%1件)").arg(count));
        ok = DBMaster::setUser2(&batch) && DBMaster::setCard2(&batch);
    }
    // The swap is tried only after every batch has gone in. A failure at any point, the swap
    // included, drops the copy and returns false, which leaves kind 1 pending.
    ok = ok && DBMaster::replaceMasterByTemp();
    if (!ok)
        DBMaster::removeMasterTemp();
    return ok;
}

// Started by recieveCB when the user step ends with 0, which includes a rejected user reply, so
// groups can be refreshed even when users were not.
void CloudAPI::getGroupMaster()
{
    startDownload(Download::Groups);
}

void CloudAPI::resGetGroupMaster(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Groups);
}

void CloudAPI::resGetGroupMaster2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::groups);
    endDownload(ret, obj, Download::Groups, reply.reader,
        [&] { return DBMaster::replaceAllGroup(reply.records); });
}

// Stamp panel buttons (kind 2).

void CloudAPI::getHalvernPanel()
{
    startDownload(Download::Panels);
}

void CloudAPI::resGetHalvernPanel(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Panels);
}

void CloudAPI::resGetHalvernPanel2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::panels);
    // Sent for every reply received, accepted or not, and before the rows are stored, so it does
    // not tell a listener that the new panel is in place. A transport failure sends nothing here.
    if (ret == 0)
        Q_EMIT finishedGetPanel(ret, reply.reader.result());
    endDownload(ret, obj, Download::Panels, reply.reader,
        [&] { return DBPanel::replaceAllPanel(reply.records); });
}

// Inquiry tables (kind 3).

void CloudAPI::getHalvernShoukai()
{
    startDownload(Download::Shoukai);
}

void CloudAPI::resGetHalvernShoukai(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Shoukai);
}

void CloudAPI::resGetHalvernShoukai2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::shoukai);
    endDownload(ret, obj, Download::Shoukai, reply.reader, [&] {
        // replaceShoukai answers with a number, and only 1 counts as stored. Returning the number
        // itself as a bool would let any other non-zero value pass for success.
        return DBShoukai::replaceShoukai(
                   reply.records.titles, reply.records.labels, reply.records.users)
            == 1;
    });
}

// Bulletin (kind 4).

void CloudAPI::getHalvernBulletin()
{
    startDownload(Download::Bulletin);
}

void CloudAPI::resGetHalvernBulletin(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Bulletin);
}

void CloudAPI::resGetHalvernBulletin2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::bulletin);
    endDownload(ret, obj, Download::Bulletin, reply.reader,
        [&] { return DBBulletin::replaceBulletin({reply.records}); });
}

// Operation settings (kind 5), communication cycle (kind 6) and chime
// settings (kind 8), all settings rows.

void CloudAPI::getHalvernSetting()
{
    startDownload(Download::Settings);
}

void CloudAPI::resGetHalvernSetting(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Settings);
}

void CloudAPI::resGetHalvernSetting2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::settings);
    // Kinds 5, 6 and 8 have their own parsers but share setDownloaded, so a change to that
    // function affects all three.
    endDownload(ret, obj, Download::Settings, reply.reader,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

void CloudAPI::getCommCycle()
{
    startDownload(Download::CommCycle);
}

void CloudAPI::resGetCommCycle(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::CommCycle);
}

void CloudAPI::resGetCommCycle2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::commCycle);
    endDownload(ret, obj, Download::CommCycle, reply.reader,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

void CloudAPI::getHalvernChime()
{
    startDownload(Download::Chimes);
}

void CloudAPI::resGetHalvernChime(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Chimes);
}

void CloudAPI::resGetHalvernChime2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::chimes);
    endDownload(ret, obj, Download::Chimes, reply.reader,
        [&] { return DBSetting::setDownloaded(reply.records); });
}

// Alerts (kind 9).

void CloudAPI::getHalvernAlert()
{
    startDownload(Download::Alerts);
}

void CloudAPI::resGetHalvernAlert(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Alerts);
}

void CloudAPI::resGetHalvernAlert2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::alerts);
    // Read once before storing, so the whole set of alerts is passed on with one reception time.
    const uint received = uint(HxClock::currentSecs());
    endDownload(ret, obj, Download::Alerts, reply.reader,
        [&] { return DBAlert::replaceAlerts(reply.records, received); });
}

// Shifts, then work categories (kind 10). The shift reply can be large and
// comes in the reply file.

void CloudAPI::getHalvernShift()
{
    startDownload(Download::Shifts);
}

void CloudAPI::resGetHalvernShift(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Shifts);
}

void CloudAPI::resGetHalvernShift2(int ret, HttpClient* obj)
{
    if (ret != 0) {
        endDownload(ret, obj, Download::Shifts, SoapReader(), {});
        return;
    }
    // This reply was posted with PostToFile, so it is read from the reply file and not from the
    // receive buffer the other downloads use.
    QFile file;
    if (!openReplyFile(&file)) {
        ERR_LOG << "Open Failed " << HttpClient::tempFilePath();
        // The transfer itself succeeded, so ret is 0 here. Passing -1 turns the unreadable file
        // into a transport failure, which ends the data request instead of moving on to the work
        // categories.
        endDownload(-1, obj, Download::Shifts, SoapReader(), {});
        return;
    }
    // The file is parsed into records before it is closed, and storing works from those records
    // alone.
    const CloudReplies::Reply<QList<DBShift::ShiftRow>> reply = CloudReplies::shifts(&file);
    file.close();
    endDownload(ret, obj, Download::Shifts, reply.reader,
        [&] { return DBShift::replaceShifts(reply.records, int(HxClock::currentSecs())); });
}

// Follows the shifts within kind 10 and is the download that clears the kind, provided the shifts
// were stored too.
void CloudAPI::getKinkuMaster()
{
    startDownload(Download::Kinkus);
}

void CloudAPI::resGetKinkuMaster(int ret, HttpClient* obj)
{
    downloadFirstPhase(ret, obj, Download::Kinkus);
}

void CloudAPI::resGetKinkuMaster2(int ret, HttpClient* obj)
{
    const auto reply = replyOf(ret, obj, &CloudReplies::kinkus);
    endDownload(ret, obj, Download::Kinkus, reply.reader,
        [&] { return DBKinmuKubun::replaceAllKinku(reply.records); });
}

// Uses the POSIX call because opening a QFile by name offers no way to refuse a symbolic link.
// With O_NOFOLLOW the open fails when the last part of the path is a link, and O_CLOEXEC keeps the
// descriptor from being inherited by a program the process starts.
bool CloudAPI::openReplyFile(QFile* file)
{
    // Never through a link planted at the reply file's path.
    const int fd = ::open(QFile::encodeName(HttpClient::tempFilePath()).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor once this succeeds, and its close()
    // closes it. If it fails, ownership has not passed on, so the descriptor is closed by hand.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
