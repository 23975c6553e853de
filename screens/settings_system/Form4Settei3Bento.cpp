/*
 * Lists the lunch-box settings and greys those that depend on ticket printing. The entries and the
 * rules come from BentoRules; this page adds the stored print switch, kept in ticketPrint, and
 * passes it along whenever an entry is drawn.
 */
#include "Form4Settei3Bento.h"

#include "BentoRules.h"
#include "DBSetting.h"
#include "MyLabel.h"

#include <QDebug>

Form4Settei3Bento::Form4Settei3Bento(QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei3Bento::clickMyLabel);
    title = QStringLiteral("弁当設定");
    reportImagePath = QStringLiteral("../Parts/設定系/弁当/説明_%1.png");
    prevPageCode = 44;
    nextPageCode = 32;
    shosaiPageCode = 31;
    createItems();
    // Must run before updateScreenNew: ticketPrint starts as false, so the ticket entries would be
    // drawn greyed whatever is stored.
    loadSettingTicketPrint();
    updateScreenNew();
}

Form4Settei3Bento::~Form4Settei3Bento()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei3Bento::GetTitle(QString id)
{
    return BentoRules::title(id);
}

QString Form4Settei3Bento::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei3Bento::createItems()
{
    items.append(BentoRules::items());
}

void Form4Settei3Bento::loadSettingTicketPrint()
{
    // A row that cannot be read leaves 0: no tickets.
    int value = 0;
    DBSetting::getParamJ(QStringLiteral("食券の印刷"), &value);
    ticketPrint = BentoRules::ticketPrintOn(value);
}

bool Form4Settei3Bento::isEnabledItem(QString id)
{
    return BentoRules::isEnabledItem(id, ticketPrint);
}

void Form4Settei3Bento::setItems(QString selected)
{
    // With an empty id the whole list is drawn unselected; otherwise only the matching entry is
    // drawn, as selected, still greyed if tickets are off.
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, isEnabledItem(entry.id));
        else if (entry.id == selected)
            setItem(entry, true, isEnabledItem(entry.id));
    }
}
