/*
 * Draws the chime and clock list and routes its touches. The constructor lays out the rows from
 * ChimeRules, reads the two settings that isEnabledItem() depends on, and only then draws.
 * loadValue() gives each row its text by key type, taking the date and time from the running
 * clock. A touch leaves the page or opens an editor, and a "Bar" id selects a row.
 */
#include "Form4Settei7ChimeDateNtp.h"

#include "ChimeRules.h"
#include "DBSetting.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

// A setting that cannot be read counts as 0.
int settingOrZero(const char* jname)
{
    int v = 0;
    if (DBSetting::getParamJ(QString::fromUtf8(jname), &v) != 0)
        return 0;
    return v;
}

} // namespace

Form4Settei7ChimeDateNtp::Form4Settei7ChimeDateNtp(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei7ChimeDateNtp::clickMyLabel);
    title = QStringLiteral("チャイムと時刻合わせ");
    reportImagePath = QStringLiteral("../Parts/設定系/チャイム/説明_%1.png");
    prevPageCode = 36;
    nextPageCode = 25;
    shosaiPageCode = 41;
    createItems();
    // Both flags are set before the first draw, since setItems() needs them through
    // isEnabledItem(). A failed read gives 0, so both come out false.
    ntpUse = settingOrZero("NTPサーバーを使用") > 0;
    chimeContact = settingOrZero("チャイム出力") == 3;
    updateScreenNew();
}

Form4Settei7ChimeDateNtp::~Form4Settei7ChimeDateNtp()
{
    DBG_LOG << "dest.";
}

QString Form4Settei7ChimeDateNtp::GetTitle(QString id)
{
    return ChimeRules::menuTitle(id);
}

QString Form4Settei7ChimeDateNtp::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei7ChimeDateNtp::createItems()
{
    for (const ChimeRules::MenuEntry& e : ChimeRules::menuEntries())
        items.append({QString::fromLatin1(e.id), QString::fromUtf8(e.title), e.x, e.y});
}

bool Form4Settei7ChimeDateNtp::isEnabledItem(QString id)
{
    return ChimeRules::menuEnabled(id, chimeContact, ntpUse);
}

QString Form4Settei7ChimeDateNtp::loadValue(QString name)
{
    // The schedule row shows how many entries there are; a count that cannot be read shows as "0".
    if (name == QStringLiteral("チャイムの時刻")) {
        int count = 0;
        if (!DBSetting::getChimeCount(&count))
            count = 0;
        return QString::number(count);
    }
    QString keyType;
    DBSetting::getKeyType(name, &keyType);
    if (keyType == QStringLiteral("アドレス"))
        return loadValueAddr(name, keyType);
    // The terminal's clock as it runs, not a stored value.
    if (keyType == QStringLiteral("年月日設定"))
        return HxClock::now().toString(QStringLiteral("yyyy.MM.dd"));
    if (keyType == QStringLiteral("時刻設定"))
        return HxClock::now().toString(QStringLiteral("hh:mm"));
    return loadValueText(name, keyType);
}

void Form4Settei7ChimeDateNtp::setItems(QString selected)
{
    // An empty selection draws the whole list unselected; an id redraws just that row as selected.
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, isEnabledItem(entry.id));
        else if (entry.id == selected)
            setItem(entry, true, isEnabledItem(entry.id));
    }
}

void Form4Settei7ChimeDateNtp::moveToChimeSound(QString id)
{
    // The schedule opens page 42, not the shosaiPageCode 41 of the other rows.
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(42, this, id);
}

void Form4Settei7ChimeDateNtp::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!obj)
        return;
    // "00" is matched by its text because toInt() makes it 0, which the numeric test rejects.
    // "Bar07" is no number either, so it reaches the last test and selects "07".
    if (id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("Prev"))
        moveToPrev();
    else if (id == QLatin1String("Next"))
        moveToNext();
    else if (id == QLatin1String("00"))
        moveToChimeSound(id);
    else if (id.toInt() != 0)
        moveToShosai(id);
    else if (id.startsWith(QLatin1String("Bar")))
        updateScreenAndSelect(id.right(2));
}
