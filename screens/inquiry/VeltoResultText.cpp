/*
 * Chooses the three lines of the error box by result code. Every branch returns exactly three
 * entries, an unused one being empty.
 */
#include "VeltoResultText.h"

QStringList VeltoResultText::lines(int code)
{
    const QString head = QStringLiteral("エラー:%1").arg(code);
    switch (code) {
    case NoAnswer:
        return {QStringLiteral("エラー"), QStringLiteral("ネットワーク異常です"), QString()};
    case -1000:
        return {head, QStringLiteral("サービス利用を制限"), QStringLiteral("されています")};
    case -1001:
        return {head, QStringLiteral("サービス利用期間"), QStringLiteral("ではありません")};
    case -1003:
        return {head, QStringLiteral("端末情報が登録されて"), QStringLiteral("いません")};
    case -1004:
        return {head, QStringLiteral("端末の利用が制限されて"), QStringLiteral("います")};
    // For example, -1002 has no case and reads "エラー:-1002" above the internal error text.
    default:
        return {head, QStringLiteral("内部エラー"), QString()};
    }
}
