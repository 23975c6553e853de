#include "XSystem.h"

#include "CommandRunner.h"
#include "MyDebug.h"

int XSystem::sysmode = XSystem::Basic;

XSystem::XSystem() : QObject(nullptr)
{
    DBG_LOG << "ctor.";
}

XSystem* XSystem::getInstance()
{
    static XSystem instance;
    return &instance;
}

void XSystem::setMode(_xmode mode)
{
    sysmode = mode;
}

int XSystem::mode()
{
    return sysmode;
}

QString XSystem::versionFromBuildDate(const char* buildDate, int mode)
{
    const QString date = QString::fromLatin1(buildDate);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const codes[] = {"1", "2", "3", "4", "5", "6",
                                        "7", "8", "9", "X", "Y", "Z"};
    QString month;
    for (int i = 0; i < 12; ++i) {
        if (date.contains(QLatin1String(months[i]))) {
            month = QLatin1String(codes[i]);
            break;
        }
    }
    const int day = date.mid(4, 2).trimmed().toInt();
    const int year = date.mid(7).trimmed().toInt();
    QString text = QStringLiteral("X02-%1%2%3")
                       .arg(year % 10)
                       .arg(month)
                       .arg(day, 2, 10, QLatin1Char('0'));
    if (mode == Cloud)
        text += QLatin1String("-C");
    else if (mode == Velto)
        text += QLatin1String("-V");
    return text;
}

QString XSystem::applicationVersion()
{
    return versionFromBuildDate(__DATE__, mode());
}

QString XSystem::termSerialNumber()
{
    const CommandResult r = CommandRunner::run(
        QStringLiteral("/HVX/bin/hvx_eeprom"),
        {QStringLiteral("-R"), QStringLiteral("-r"), QStringLiteral("0x0"), QStringLiteral("-l"),
         QStringLiteral("0x40")});
    const QString out = r.timedOut ? QString() : QString::fromUtf8(r.out);
    if (out.startsWith(QLatin1String("SN="))) {
        QString sn = out.mid(3);
        sn.remove(QLatin1Char(' '));
        return sn;
    }
    ERR_LOG << "シリアルナンバーが見つかりません:" << out;
    return QStringLiteral("未設定");
}
