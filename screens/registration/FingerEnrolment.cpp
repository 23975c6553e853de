#include "FingerEnrolment.h"

#include "ScreenText.h"

FingerEnrolment::Position FingerEnrolment::firstPosition(int fingerId)
{
    return {fingerId / 100, fingerId % 100};
}

FingerEnrolment::Position FingerEnrolment::secondPosition(int fingerId)
{
    return {fingerId / 100 + SecondBankOffset, fingerId % 100};
}

bool FingerEnrolment::isRegistered(const QString& fingerId)
{
    return !ScreenText::isNoFinger(fingerId);
}

QString FingerEnrolment::nextFingerId(const QString& maxId)
{
    const QString max = maxId.trimmed();
    bool ok = max.isEmpty();
    const qint64 next = (ok ? 0 : max.toLongLong(&ok)) + 1;
    if (!ok)
        return QString();
    // The first template of a larger id would sit in the test template's
    // bank, its second beyond the sensor's banks.
    if (next <= 0 || next >= FingerIdLimit)
        return QString();
    return QString::number(next);
}

QString FingerEnrolment::templateText(const char* capture)
{
    if (!capture)
        return QString();
    return QString::fromLatin1(QByteArray(capture, TemplateBytes).toBase64());
}

bool FingerEnrolment::isLevel(int level)
{
    return level >= 1 && level <= 5;
}

int FingerEnrolment::matchedFingerId(int sensorId)
{
    return FingerModule::fingerIdOf(sensorId);
}

QStringList FingerEnrolment::askLines(bool second)
{
    return {QStringLiteral("指静脈情報を登録します。"),
        second ? QStringLiteral("認証装置に第２指(2番目にレベルが高い指)を")
               : QStringLiteral("認証装置に第１指(1番レベルが高い指)を"),
        QStringLiteral("置いてください。")};
}

QStringList FingerEnrolment::saveLines(int level1, int level2)
{
    return {QStringLiteral("第1指 レベル%1").arg(level1), QStringLiteral("第2指 レベル%1").arg(level2),
        QStringLiteral("          登録しますか？          ")};
}

QString FingerEnrolment::practiceMessage(int level)
{
    // Every failed capture comes back with the service's one error text;
    // -99 says nothing about a registered finger.
    return isLevel(level) ? QStringLiteral("レベル%1").arg(level) : QStringLiteral("判定失敗");
}
