#pragma once

#include <QString>

// What the files of VeltoAPI share: the status texts with which the steps of
// a request end (receiveFinish) and on which the cascade (VeltoAPI::recieveCB)
// goes on. Private to the client.
namespace VeltoAPISteps
{

const QString kTokenOk = QStringLiteral("トークン取得 成功");
const QString kTokenFailed = QStringLiteral("トークン取得 失敗");
const QString kStampResume = QStringLiteral("打刻データ 送信再開");
const QString kUpdateOk = QStringLiteral("データ更新日時 受信成功");
const QString kUpdateFailed = QStringLiteral("データ更新日時 受信失敗");
const QString kStampOk = QStringLiteral("打刻データ 送信成功");
const QString kStampDone = QStringLiteral("打刻データ 送信完了");
const QString kStampFailed = QStringLiteral("打刻データ 送信失敗");
const QString kStampTokenTimeout = QStringLiteral("打刻データ トークンタイムアウト");
const QString kReportDone = QStringLiteral("ハルバーン状態 送信完了");
const QString kIdmDone = QStringLiteral("ユーザーIDm情報更新 完了");
const QString kShiftDone = QStringLiteral("シフトスケジュールデータ 受信完了");
const QString kShiftFailed = QStringLiteral("シフトスケジュールデータ 受信失敗");
const QString kKinkuDone = QStringLiteral("勤務区分マスター 受信完了");
const QString kKinkuFailed = QStringLiteral("勤務区分マスター 受信失敗");

// The progress texts of a download: "<label> 受信中" at the request, then
// "<label> 受信完了" or, when no reply came, "<label> 受信失敗".
inline QString receiving(const QString& label)
{
    return label + QStringLiteral(" 受信中");
}

inline QString received(const QString& label, int ret)
{
    return label + (ret == 0 ? QStringLiteral(" 受信完了") : QStringLiteral(" 受信失敗"));
}

} // namespace VeltoAPISteps
