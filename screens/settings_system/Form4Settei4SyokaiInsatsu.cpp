/*
 * Builds the page listing the inquiry and print settings. The constructor fixes the neighbouring
 * pages, creates the entries of the operating mode, reads the inquiry switches into inquiryOn and
 * then draws. The switches come before the drawing because isEnabledItem reads only that map,
 * where a name not yet loaded counts as off. Titles, entries and the link from a print entry to
 * its inquiry come from InquiryPrintRules.
 */
#include "Form4Settei4SyokaiInsatsu.h"

#include "DBSetting.h"
#include "InquiryPrintRules.h"
#include "MyLabel.h"
#include "XSystem.h"

#include <QDebug>

Form4Settei4SyokaiInsatsu::Form4Settei4SyokaiInsatsu(
    QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei4SyokaiInsatsu::clickMyLabel);
    title = QStringLiteral("照会印刷設定");
    reportImagePath = QStringLiteral("../Parts/設定系/照会印刷/説明_%1.png");
    // The lunch-box settings exist in Basic mode only.
    prevPageCode = XSystem::mode() == XSystem::Basic ? 30 : 44;
    nextPageCode = 34;
    shosaiPageCode = 33;
    createItems();
    loadDataSyokaiInsatsu();
    updateScreenNew();
}

Form4Settei4SyokaiInsatsu::~Form4Settei4SyokaiInsatsu()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei4SyokaiInsatsu::GetTitle(QString id)
{
    return InquiryPrintRules::title(id);
}

QString Form4Settei4SyokaiInsatsu::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei4SyokaiInsatsu::createItems()
{
    // Cloud mode takes the Basic list here; only Velto has its own.
    if (XSystem::mode() == XSystem::Velto)
        createItemsForVelto();
    else
        createItemsForBasic();
}

void Form4Settei4SyokaiInsatsu::createItemsForBasic()
{
    items.append(InquiryPrintRules::itemsForBasic());
}

void Form4Settei4SyokaiInsatsu::createItemsForVelto()
{
    items.append(InquiryPrintRules::itemsForVelto());
}

void Form4Settei4SyokaiInsatsu::loadDataSyokaiInsatsu()
{
    for (const QString& name : InquiryPrintRules::switches()) {
        // Reset for each switch, so one that cannot be read stays at -1 and counts as off instead
        // of taking over the value before it.
        int value = -1;
        DBSetting::getSetting(name, &value);
        inquiryOn.insert(name, InquiryPrintRules::switchOn(value));
    }
}

bool Form4Settei4SyokaiInsatsu::isEnabledItem(QString id)
{
    // "09" is enabled only if the switch of its inquiry, 個人別勤務照会, was read as 1; "00" has no
    // switch and is always enabled.
    const QString name = InquiryPrintRules::switchOf(id);
    return name.isEmpty() || inquiryOn.value(name, false);
}

void Form4Settei4SyokaiInsatsu::setItems(QString selected)
{
    // With nothing selected every entry is set unmarked; with an id only that entry is set again,
    // marked.
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, isEnabledItem(entry.id));
        else if (entry.id == selected)
            setItem(entry, true, isEnabledItem(entry.id));
    }
}
