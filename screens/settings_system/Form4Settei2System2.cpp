/*
 * Lists the second group of system settings and sends each tap to the page that handles it. The
 * mode picks the entries, while titles, greying and the choice between the general editor and the
 * sound picker come from System2Rules. Taps are told apart by the text of their id, so the order
 * of the tests in clickMyLabel matters.
 */
#include "Form4Settei2System2.h"

#include "MyDebug.h"
#include "MyLabel.h"
#include "System2Rules.h"
#include "XSystem.h"

#include <QDebug>

Form4Settei2System2::Form4Settei2System2(QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei2System2::clickMyLabel);
    title = QStringLiteral("システム初期設定2");
    reportImagePath = QStringLiteral("../Parts/設定系/システム2/説明_%1.png");
    prevPageCode = 25;
    nextPageCode = 44;
    shosaiPageCode = 28;
    createItems();
    updateScreenNew();
}

Form4Settei2System2::~Form4Settei2System2()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei2System2::GetTitle(QString id)
{
    return System2Rules::title(id);
}

QString Form4Settei2System2::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei2System2::createItems()
{
    if (XSystem::mode() == XSystem::Velto)
        createItemsForVelto();
    else
        createItemsForBasic();
}

void Form4Settei2System2::createItemsForBasic()
{
    items.append(System2Rules::itemsForBasic());
}

void Form4Settei2System2::createItemsForVelto()
{
    items.append(System2Rules::itemsForVelto());
}

bool Form4Settei2System2::isEnabledItem(QString id)
{
    return System2Rules::isEnabledItem(id);
}

// An empty id draws the whole list unselected; a given id draws that one entry as selected and
// leaves the others alone. Greying is worked out in both cases.
void Form4Settei2System2::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, isEnabledItem(entry.id));
        else if (entry.id == selected)
            setItem(entry, true, isEnabledItem(entry.id));
    }
}

void Form4Settei2System2::moveToSystemSound(QString id)
{
    // Without a switchboard the tap has no effect.
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(29, this, id);
}

void Form4Settei2System2::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    if (id == QLatin1String("Back")) {
        moveToBack();
    } else if (id == QLatin1String("Prev")) {
        moveToPrev();
    } else if (id == QLatin1String("Next")) {
        moveToNext();
    } else if (System2Rules::opensSoundPicker(id)) {
        // Tested before the numeric ids, which would otherwise send an entry with a number for its
        // id to the general editor.
        moveToSystemSound(id);
    } else if (id == QLatin1String("00") || id.toInt() != 0) {
        // toInt gives 0 for text that is no number, so "00" needs its own test: "07" gives 7 and
        // opens the editor, "Bar07" gives 0 and falls through.
        moveToShosai(id);
    } else if (id.startsWith(QLatin1String("Bar"))) {
        // The last two characters are the entry's id: "Bar07" selects "07".
        updateScreenAndSelect(id.right(2));
    }
}
