#include "VeltoAPI.h"

#include "DBSetting.h"
#include "HttpClient.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "VeltoAPISteps.h"
#include "VeltoJson.h"
#include "VeltoReply.h"
#include "VeltoStore.h"
#include "VeltoUpdateCheck.h"

// The update check, the downloads of the update list, and the inquiry data
// and shifts of one employee.

using namespace VeltoAPISteps;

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
