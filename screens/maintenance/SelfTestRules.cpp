/*
 * Holds the fixed tables and text rules of the self-tests, without any state or device access:
 * callers pass in the readings and get lines back. An id leads to a title, and the title is then
 * the key for button areas and keypad position. A title changed in entries() must therefore be
 * changed in those comparisons too, or the test silently falls back to no buttons and the default
 * position.
 */
#include "SelfTestRules.h"

const QList<SelfTestRules::Entry>& SelfTestRules::entries()
{
    // Built once at the first call, so the returned reference stays valid for later callers.
    static const QList<Entry> list = {
        {"00", "ディスプレイ", 183, 93},
        {"01", "サウンド", 183, 134},
        {"02", "認証デバイス", 183, 175},
        {"03", "ネットワーク", 183, 216},
        {"04", "プリンタ", 403, 93},
        {"05", "入出力端子", 403, 134},
        {"06", "電話ジャック", 403, 175},
        {"07", "その他", 403, 216},
    };
    return list;
}

QString SelfTestRules::titleOf(const QString& id)
{
    for (const Entry& e : entries())
        if (id == QLatin1String(e.id))
            return QString::fromUtf8(e.title);
    return id;
}

QList<SelfTestRules::Area> SelfTestRules::areasOf(const QString& title)
{
    // Buttons stand 60 apart (12, 72, 132) and are 55 high, which leaves a gap of 5 between them.
    // Tests not named here get an empty list.
    if (title == QStringLiteral("サウンド"))
        return {{"Snd_In", 13, 12, 235, 55}, {"Snd_Out", 13, 72, 235, 55},
            {"Snd_Beep", 13, 132, 235, 55}};
    if (title == QStringLiteral("プリンタ"))
        return {{"Prn_0", 13, 131, 235, 55}};
    if (title == QStringLiteral("入出力端子"))
        return {{"Gpio_0", 13, 117, 235, 55}, {"Gpio_1", 13, 177, 235, 55}};
    if (title == QStringLiteral("電話ジャック"))
        return {{"Tel_0", 13, 12, 235, 55}, {"Tel_1", 13, 72, 235, 55}};
    return {};
}

int SelfTestRules::keypadX(const QString& title)
{
    // The network test's keypad sits 29 further left, and 28 higher in keypadY(), than the others.
    return title == QStringLiteral("ネットワーク") ? 463 : 492;
}

int SelfTestRules::keypadY(const QString& title)
{
    return title == QStringLiteral("ネットワーク") ? 127 : 155;
}

namespace
{

QString verdict(const char* name, bool ok)
{
    return QString::fromUtf8(name) + (ok ? QStringLiteral("：ＯＫ") : QStringLiteral("：ＮＧ"));
}

} // namespace

QStringList SelfTestRules::deviceLines(bool icReader, bool magReader, bool fingerUnit)
{
    return {verdict("ICカードリーダー", icReader), verdict("磁気カードリーダー", magReader),
        verdict("指静脈ユニット", fingerUnit)};
}

QString SelfTestRules::printerLine(bool present)
{
    return verdict("プリンター", present);
}

QStringList SelfTestRules::gpioLines(int inputLevel, bool output1, bool output2)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); };
    // The input is inverted, level 0 giving ON, while the two outputs are taken as they are.
    return {QStringLiteral("入力 ：") + onOff(inputLevel == 0),
        QStringLiteral("出力1：") + onOff(output1), QStringLiteral("出力2：") + onOff(output2)};
}

QStringList SelfTestRules::kernelLines(const QByteArray& kernelLog)
{
    // Each pattern must match the kernel's message byte for byte, spaces included; a driver that
    // words it differently would read as NG.
    static const struct {
        const char* pattern;
        const char* name;
    } devices[] = {
        {"ks8851 spi0.0: eth0:", "有線ＬＡＮ"},
        {"RS9110: Firmware Version:", "無線ＬＡＮ"},
        {"registered ds1337 as rtc1", "ＲＴＣ"},
        {"512 byte 24c04 EEPROM (writable)", "ＥＥＰーＲＯＭ"},
        {"mmcblk0", "ＳＤカード"},
    };
    QStringList lines;
    // A match anywhere in the log counts. An empty log still gives all five lines, each NG.
    for (const auto& d : devices)
        lines << verdict(d.name, kernelLog.contains(d.pattern));
    return lines;
}

QList<int> SelfTestRules::addressValues(const QString& address)
{
    // An empty address is replaced by four times -1, so it takes the same path as a real one.
    const QStringList parts
        = (address.isEmpty() ? QStringLiteral("-1.-1.-1.-1") : address).split(QLatin1Char('.'));
    QList<int> values;
    // Fewer than four parts: the address is no address, so the keypad starts unset.
    if (parts.size() < 4)
        return {-1, -1, -1, -1};
    // Only the first four parts count, and toInt() gives 0 for text: "192.168.0.x" becomes 192,
    // 168, 0, 0.
    for (int i = 0; i < 4; ++i)
        values << parts.at(i).toInt();
    return values;
}

QString SelfTestRules::pingAddress(const QList<int>& values)
{
    // The size is checked before at() is used below, which requires a valid index.
    if (values.size() != 4)
        return QString();
    // The unset mark -1 fails here as well, so one missing octet empties the whole result, as does
    // 256.
    for (int v : values)
        if (v < 0 || v > 255)
            return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(values.at(0))
        .arg(values.at(1))
        .arg(values.at(2))
        .arg(values.at(3));
}

QString SelfTestRules::telephoneMode(int level)
{
    // Any level other than 0 counts as modem.
    return level ? QStringLiteral("モデム") : QStringLiteral("FAX");
}
