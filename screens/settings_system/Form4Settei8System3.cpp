/*
 * Builds the list page of system settings 3. The constructor creates the entries, reads the two
 * switches and then draws, in that order because the greying depends on the switches. Entries,
 * titles and the enabling rule come from System3Rules.
 */
#include "Form4Settei8System3.h"

#include "DBSetting.h"
#include "MyLabel.h"
#include "System3Rules.h"
#include "XSystem.h"

#include <QDebug>

Form4Settei8System3::Form4Settei8System3(QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei8System3::clickMyLabel);
    title = QStringLiteral("システム初期設定3");
    reportImagePath = QStringLiteral("../Parts/設定系/システム3/説明_%1.png");
    prevPageCode = 27;
    // The operating mode decides only which page follows; the entries are the same in every mode.
    nextPageCode = System3Rules::nextPage(XSystem::mode());
    shosaiPageCode = 45;
    createItems();
    loadData();
    updateScreenNew();
}

Form4Settei8System3::~Form4Settei8System3()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei8System3::GetTitle(QString id)
{
    return System3Rules::title(id);
}

QString Form4Settei8System3::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei8System3::createItems()
{
    items.append(System3Rules::items());
}

void Form4Settei8System3::loadData()
{
    // A missing switch counts as off.
    int v = 0;
    // On needs both a successful read and a value of exactly 1, so a stored 2 counts as off.
    intervalOn = DBSetting::getSetting(QStringLiteral("インターバル通知機能"), &v) && v == 1;
    v = 0;
    rebootOn = DBSetting::getSetting(QStringLiteral("リブート機能"), &v) && v == 1;
}

bool Form4Settei8System3::isEnabledItem(QString id)
{
    return System3Rules::isEnabledItem(id, intervalOn, rebootOn);
}

void Form4Settei8System3::setItems(QString selected)
{
    // An empty id sets all entries unmarked; otherwise only the selected one is set, marked, and
    // the rest are left alone.
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, isEnabledItem(entry.id));
        else if (entry.id == selected)
            setItem(entry, true, isEnabledItem(entry.id));
    }
}
