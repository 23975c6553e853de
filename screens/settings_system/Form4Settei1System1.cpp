/*
 * Lists the first group of system settings and links the page to its neighbours and its editor by
 * page codes. The entries come from a rules class, which also supplies the titles, and the running
 * mode decides which of two lists is appended.
 */
#include "Form4Settei1System1.h"

#include "MyLabel.h"
#include "System1Rules.h"
#include "XSystem.h"

#include <QDebug>

Form4Settei1System1::Form4Settei1System1(QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei1System1::clickMyLabel);
    title = QStringLiteral("システム初期設定1");
    reportImagePath = QStringLiteral("../Parts/設定系/システム1/説明_%1.png");
    prevPageCode = 40;
    nextPageCode = 27;
    shosaiPageCode = 26;
    createItems();
    updateScreenNew();
}

Form4Settei1System1::~Form4Settei1System1()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

// Static, so that the editor can word its title from an id without building this menu.
QString Form4Settei1System1::GetTitle(QString id)
{
    return System1Rules::title(id);
}

QString Form4Settei1System1::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei1System1::createItems()
{
    // Each mode but Velto gets the basic list.
    if (XSystem::mode() == XSystem::Velto)
        createItemsForVelto();
    else
        createItemsForBasic();
}

void Form4Settei1System1::createItemsForBasic()
{
    items.append(System1Rules::itemsForBasic());
}

void Form4Settei1System1::createItemsForVelto()
{
    items.append(System1Rules::itemsForVelto());
}
