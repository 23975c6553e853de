#include "CloudResultText.h"

namespace
{

// The values are bits and also the mode numbers connectionCheck receives, so they must not be
// renumbered.
enum Service { Cloud = 1, Velto = 2, Both = 3 };

struct Row {
    const char* code;
    Service from;
    const char* line2;
    const char* line3;
    const char* line4;
};

// The one table; a failure code is looked up as exact text, first row first.
const Row kTable[] = {
    {"-10", Cloud, "通信IDが正しく", "ありません", ""},
    {"-11", Cloud, "サービスが利用", "できない状態です", ""},
    {"-20", Cloud, "トークンが不正です", "", ""},
    {"-21", Cloud, "トークンの有効期限", "が切れています", ""},
    {"-30", Cloud, "指定したハルバーン", "が見つかりません", ""},
    {"-31", Cloud, "指定したハルバーン", "が利用できない", "状態です"},
    {"-1000", Velto, "サービス利用を制限", "されています", ""},
    {"-1001", Velto, "サービス利用期間", "ではありません", ""},
    {"-1003", Velto, "端末情報が登録されて", "いません", ""},
    {"-1004", Velto, "端末の利用が制限されて", "います", ""},
    {"-9999", Both, "ネットワーク異常です", "設定および接続を確認", "してください"},
};

// The firmware update's own lines for two codes.
const Row kFirmwareRows[] = {
    {"-10", Cloud, "機器登録されて", "いません", ""},
    {"-11", Cloud, "機器が利用可能な", "状態ではありません", ""},
};

const QString kNoAnswer = QStringLiteral("-9999");

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Gives null for an unknown code. Matching is by text, so "-010" does not find the "-10" row.
const Row* find(const QString& code)
{
    for (const Row& r : kTable)
        if (code == QLatin1String(r.code))
            return &r;
    return nullptr;
}

// Line 1 of a coded failure: the -9999 row names no code.
QStringList rowLines(const Row& r, const QString& prefix, const QString& code)
{
    const QString first = code == kNoAnswer ? u("エラー") : prefix + code;
    return {first, u(r.line2), u(r.line3), u(r.line4)};
}

QStringList internalError(const QString& prefix, const QString& code)
{
    return {prefix + code, u("内部エラー"), QString(), QString()};
}

} // namespace

// "0" has no row and would read as an internal error, so callers handle success first.
QStringList CloudResultText::lines(const QString& code)
{
    const QString prefix = u("エラー：");
    if (const Row* r = find(code))
        return rowLines(*r, prefix, code);
    return internalError(prefix, code);
}

QStringList CloudResultText::lines(int code)
{
    // -1000 becomes "-1000" and finds the same row as the text form.
    return lines(QString::number(code));
}

QStringList CloudResultText::connectionCheck(const QString& code, int mode)
{
    if (code == QLatin1String("0")) {
        if (mode == Cloud)
            return {
                u("接続成功"), u("ハルバーンクラウド"), u("センターとの接続に"), u("成功しました")};
        return {u("接続成功"), u("センターとの接続に"), u("成功しました"), QString()};
    }
    const QString prefix = QStringLiteral("エラー:");
    const Row* r = find(code);
    // A code of the other service's list is no code of this screen.
    if (r && (r->from & mode))
        return rowLines(*r, prefix, code);
    return internalError(prefix, code);
}

QStringList CloudResultText::firmwareUpdate(const QString& code, bool imageCheck)
{
    const QString prefix = u("エラー：");
    // Searched first, so these two wordings win over the common table and also over the image
    // text.
    for (const Row& r : kFirmwareRows)
        if (code == QLatin1String(r.code))
            return rowLines(r, prefix, code);
    if (code == QLatin1String("-20"))
        return rowLines(*find(code), prefix, code);
    if (imageCheck)
        return {u("エラー"), u("イメージが異常です"), QString(), QString()};
    // Any other code, "-30" for example, is shown as a network error and its number does not
    // appear.
    return rowLines(*find(kNoAnswer), prefix, kNoAnswer);
}
