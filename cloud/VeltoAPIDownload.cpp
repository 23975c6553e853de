/*
 * Asks the service which kinds of data have changed, fetches and stores those kinds, and fetches
 * the inquiry data, shifts and work categories for one employee. Each step is a pair of slots: one
 * posts the request, the other reads the reply and closes the step through endStep. The update
 * check fills updateList and updateKinds, and a download settles its entry there, so the check
 * must run first for the outcome to be recorded. The downloads of the list share one request and
 * one reply routine and report a failed store through their entry; the employee steps report it
 * through resultCode.
 */
#include "VeltoAPI.h"

#include "DBSetting.h"
#include "DownloadedData.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "VeltoAPISteps.h"
#include "VeltoReply.h"
#include "VeltoStore.h"
#include "VeltoUpdateCheck.h"

// The update check, the downloads of the update list, and the inquiry data
// and shifts of one employee.

using namespace VeltoAPISteps;

// ---- Update check ---------------------------------------------------------------

void VeltoAPI::getHalvernDataUpdateTime()
{
    postStep(receiving(QStringLiteral("データ更新日時")),
        QStringLiteral("/getHalvernDataUpdateTime"), &VeltoAPI::resGetHalvernDataUpdateTime);
}

// The tag starts as failed and turns to OK only when the check has examined the list, so a reply
// without a JSON object ends as failed and leaves both lists as they were. The progress text
// follows the transport result alone.
void VeltoAPI::resGetHalvernDataUpdateTime(int ret, HttpClient* obj)
{
    QString tag = kUpdateFailed;
    readReply(ret, obj, [this, &tag](const VeltoReply& reply) {
        const VeltoUpdateCheck::Outcome out = VeltoUpdateCheck::build(
            reply.list(QStringLiteral("update_times")), resultCode, [](int kind, int* time) {
                // getDataUpdate also delivers a count, which the check has no use for; only the
                // time and the return value go back to it.
                int count = 0;
                return DBSetting::getDataUpdate(kind, &count, time);
            });
        // The two lists are parallel: updateKinds[i] names the kind of updateList[i]. settleEntry
        // relies on this, so replace them together.
        updateList = out.list;
        updateKinds = out.kinds;
        if (out.examined)
            tag = kUpdateOk;
    });
    endStep(ret, obj, ret != 0 ? kUpdateFailed : kUpdateOk, ret, tag);
}

// ---- Downloads of the update list ------------------------------------------------

struct VeltoAPI::Download {
    int kind;
    QString path;
    // Of the progress texts "<label> 受信中", "<label> 受信完了", "<label> 受信失敗".
    QString label;
    // The status text the download ends with, whatever happened: failure
    // travels in the transport result.
    QString tag;
    void (VeltoAPI::*request)();
    Handler reply;
};

const QVector<VeltoAPI::Download>& VeltoAPI::downloads()
{
    static const QVector<Download> table = {
        {33, QStringLiteral("/getHalvernUser"), QStringLiteral("ハルバーンユーザー"),
            QStringLiteral("ハルバーンユーザー 受信完了"), &VeltoAPI::getHalvernUser,
            &VeltoAPI::resGetHalvernUser},
        {36, QStringLiteral("/getHalvernGroup"), QStringLiteral("グループマスター"),
            QStringLiteral("グループマスター 受信完了"), &VeltoAPI::getGroupMaster,
            &VeltoAPI::resGetGroupMaster},
        {37, QStringLiteral("/getHalvernPanel"), QStringLiteral("パネルデータ"),
            QStringLiteral("パネルデータ 受信完了"), &VeltoAPI::getHalvernPanel,
            &VeltoAPI::resGetHalvernPanel},
        {39, QStringLiteral("/getHalvernBulletin"), QStringLiteral("掲示板データ"),
            QStringLiteral("掲示板データ 受信完了"), &VeltoAPI::getHalvernBulletin,
            &VeltoAPI::resGetHalvernBulletin},
        {40, QStringLiteral("/getHalvernUnyou"), QStringLiteral("運用設定データ"),
            QStringLiteral("ハルバーン運用設定 受信完了"), &VeltoAPI::getHalvernSetting,
            &VeltoAPI::resGetHalvernSetting},
        {41, QStringLiteral("/getHalvernChime"), QStringLiteral("チャイム設定データ"),
            QStringLiteral("チャイム設定データ 受信完了"), &VeltoAPI::getHalvernChime,
            &VeltoAPI::resGetHalvernChime},
        {44, QStringLiteral("/getHalvernAlert"), QStringLiteral("アラートデータ"),
            QStringLiteral("アラートデータ 受信完了"), &VeltoAPI::getHalvernAlert,
            &VeltoAPI::resGetHalvernAlert},
        {47, QStringLiteral("/getHalvernCommCycle"), QStringLiteral("通信周期"),
            QStringLiteral("通信周期情報 受信完了"), &VeltoAPI::getCommCycle,
            &VeltoAPI::resGetCommCycle},
    };
    return table;
}

const VeltoAPI::Download* VeltoAPI::download(int kind)
{
    for (const Download& d : downloads()) {
        if (d.kind == kind)
            return &d;
    }
    return nullptr;
}

// On false nothing was posted, so no reply and no receiveFinish will follow; the caller has to
// move on by itself.
bool VeltoAPI::startDownload(int kind)
{
    const Download* d = download(kind);
    if (!d)
        return false;
    (this->*d->request)();
    return true;
}

// Compares whole tags from the table because a tag cannot be built from its label: kind 47 is
// labelled "通信周期" but ends with "通信周期情報 受信完了".
bool VeltoAPI::isDownloadTag(const QString& tag)
{
    for (const Download& d : downloads()) {
        if (d.tag == tag)
            return true;
    }
    return false;
}

void VeltoAPI::requestDownload(int kind)
{
    // The row is used without a null check, so the kind must be one of the table.
    const Download* d = download(kind);
    postStep(receiving(d->label), d->path, d->reply);
}

void VeltoAPI::settleEntry(int kind, bool stored)
{
    // The position in updateKinds is used as the index into updateList: with kinds 33, 37, 41,
    // settling 37 changes updateList[1]. A kind that is not listed is ignored.
    const int at = updateKinds.indexOf(kind);
    if (at < 0 || at >= updateList.size())
        return;
    // A download that stored nothing usable is due again at the next check.
    if (!stored)
        updateList[at].updateTime = 0;
    // Cleared after a failure too, so the entry does not stay pending in this request; the zeroed
    // time is what brings the kind back later.
    updateList[at].pending = false;
}

void VeltoAPI::finishDownload(
    int ret, HttpClient* obj, int kind, const std::function<bool(const VeltoReply&)>& store)
{
    // Stays false in three cases: the reply held no JSON object, the service's result was
    // negative, or the store itself returned false. settleEntry treats them all alike.
    bool stored = false;
    readReply(ret, obj, [this, &stored, &store](const VeltoReply& reply) {
        // readReply has already put the service's result in resultCode. A refused reply returns
        // before replacing() and the store, so the data kept so far is not touched.
        if (resultCode < 0)
            return;
        DownloadedData::replacing();
        stored = store(reply);
    });
    // Must come before endStep, which announces the end of the step and so lets the next one be
    // chosen from the list.
    settleEntry(kind, stored);
    const Download* d = download(kind);
    // Hands on the transport result, not resultCode: a reply that arrived but was refused or not
    // stored still ends with 0, and its failure shows in the entry's update time.
    endStep(ret, obj, received(d->label, ret), ret, d->tag);
}

void VeltoAPI::getHalvernUser()
{
    requestDownload(33);
}

void VeltoAPI::resGetHalvernUser(int ret, HttpClient* obj)
{
    // Copied once, so that every progress signal of this store carries the same mode.
    const int mode = dataRequestMode;
    finishDownload(ret, obj, 33, [this, mode](const VeltoReply& reply) {
        return VeltoStore::users(reply, [this, mode](int total) {
            Q_EMIT apiInfo(mode, QStringLiteral("ハルバーンユーザー 登録中(%1件)").arg(total));
        });
    });
}

void VeltoAPI::getGroupMaster()
{
    requestDownload(36);
}

void VeltoAPI::resGetGroupMaster(int ret, HttpClient* obj)
{
    // The lambda captures this rather than the value, because resultCode receives this reply's
    // result only inside readReply, just before the store runs.
    finishDownload(ret, obj, 36,
        [this](const VeltoReply& reply) { return VeltoStore::groups(reply, resultCode); });
}

void VeltoAPI::getHalvernPanel()
{
    requestDownload(37);
}

void VeltoAPI::resGetHalvernPanel(int ret, HttpClient* obj)
{
    finishDownload(ret, obj, 37, &VeltoStore::panels);
}

void VeltoAPI::getHalvernBulletin()
{
    requestDownload(39);
}

void VeltoAPI::resGetHalvernBulletin(int ret, HttpClient* obj)
{
    finishDownload(ret, obj, 39, &VeltoStore::bulletin);
}

void VeltoAPI::getHalvernSetting()
{
    requestDownload(40);
}

void VeltoAPI::resGetHalvernSetting(int ret, HttpClient* obj)
{
    finishDownload(ret, obj, 40, &VeltoStore::settings);
}

void VeltoAPI::getHalvernChime()
{
    requestDownload(41);
}

void VeltoAPI::resGetHalvernChime(int ret, HttpClient* obj)
{
    finishDownload(ret, obj, 41, &VeltoStore::chimes);
}

void VeltoAPI::getHalvernAlert()
{
    requestDownload(44);
}

void VeltoAPI::resGetHalvernAlert(int ret, HttpClient* obj)
{
    // One receive time for every alert of the reply.
    const qint64 now = HxClock::currentSecs();
    finishDownload(
        ret, obj, 44, [now](const VeltoReply& reply) { return VeltoStore::alerts(reply, now); });
}

void VeltoAPI::getCommCycle()
{
    requestDownload(47);
}

void VeltoAPI::resGetCommCycle(int ret, HttpClient* obj)
{
    finishDownload(ret, obj, 47, &VeltoStore::commCycle);
}

// ---- Inquiry data and shifts of one employee ----------------------------------------

void VeltoAPI::storeReply(int ret, HttpClient* obj, const char* failure,
    const std::function<bool(const VeltoReply&)>& store)
{
    // A negative service result passes through unchanged and the store is not called: -5 stays -5.
    // A result of 0 whose store returns false becomes NoAnswer, so the caller sees a failure
    // although the service had accepted the request.
    readReply(ret, obj, [this, failure, &store](const VeltoReply& reply) {
        if (resultCode >= 0 && !store(reply)) {
            ERR_LOG << failure;
            resultCode = NoAnswer;
        }
    });
}

void VeltoAPI::getHalvernShoukai()
{
    postStep(receiving(QStringLiteral("照会データ")), QStringLiteral("/getHalvernShoukai"),
        &VeltoAPI::resGetHalvernShoukai, QStringLiteral("\"id_code\":%1").arg(employeeId));
}

void VeltoAPI::resGetHalvernShoukai(int ret, HttpClient* obj)
{
    storeReply(ret, obj, "照会データ 登録失敗",
        [this](const VeltoReply& reply) { return VeltoStore::shoukai(reply, employeeId); });
    // The tag is the same for success and failure, so the outcome travels in resultCode, which
    // also covers a failed store.
    endStep(ret, obj, received(QStringLiteral("照会データ"), ret), resultCode,
        QStringLiteral("照会データ 受信完了"));
}

void VeltoAPI::getHalvernShift()
{
    const QDate first = VeltoStore::shiftWindowStart(HxClock::now().date());
    DBG_LOG << "date:" << first.toString(QStringLiteral("yyyyMMdd"));
    // The date goes out as a bare eight-digit number, and the 42 days include it, so the last day
    // asked for is the start plus 41.
    postStep(receiving(QStringLiteral("シフトスケジュールデータ")),
        QStringLiteral("/getHalvernShift"), &VeltoAPI::resGetHalvernShift,
        QStringLiteral("\"id_code\":%1,\"date\":%2,\"days\":42")
            .arg(employeeId)
            .arg(first.toString(QStringLiteral("yyyyMMdd"))));
}

void VeltoAPI::resGetHalvernShift(int ret, HttpClient* obj)
{
    const QDate first = VeltoStore::shiftWindowStart(HxClock::now().date());
    storeReply(ret, obj, "シフト 登録失敗", [this, &first](const VeltoReply& reply) {
        return VeltoStore::shifts(reply, employeeId, first);
    });
    // Saved before endStep, because the reply of the work-category download overwrites resultCode.
    shiftResult = resultCode;
    // One text serves as progress and tag, and it tells only whether the transport worked. With
    // ret 0 and a failed store the step ends with the done tag and the code NoAnswer.
    const QString& tag = ret == 0 ? kShiftDone : kShiftFailed;
    endStep(ret, obj, tag, resultCode, tag);
}

void VeltoAPI::getKinkuMaster()
{
    // Sent without members: the categories are not requested per employee, and their store gets
    // nothing but the reply.
    postStep(receiving(QStringLiteral("勤務区分マスター")), QStringLiteral("/getMsKinkuThumbnail"),
        &VeltoAPI::resGetKinkuMaster);
}

void VeltoAPI::resGetKinkuMaster(int ret, HttpClient* obj)
{
    storeReply(ret, obj, "勤務区分 登録失敗", &VeltoStore::kinkus);
    const QString& tag = ret == 0 ? kKinkuDone : kKinkuFailed;
    endStep(ret, obj, tag, resultCode, tag);
}
