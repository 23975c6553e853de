/*
 * Carries the common life of a page with one Start key. The subclass constructor calls openPage(),
 * connects its click slot and draws; later touches arrive through handleClick(), which sends them
 * by the active flag either to the page's keys or to popupClicked().
 */
#include "MaintenanceStartPage.h"

#include "BeepModule.h"
#include "Form4Settei0MenuBase.h"
#include "Keypad.h"
#include "MaintenancePage.h"
#include "MyLabel.h"

MaintenanceStartPage::MaintenanceStartPage(QObject* parent)
    : Form4Settei0ShosaiBase2(parent)
{
}

MaintenanceStartPage::~MaintenanceStartPage()
{
    delete keypad;
    keypad = nullptr;
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

void MaintenanceStartPage::openPage(const QString& pageTitle, int code, MenuModes::MenuMode mode)
{
    // The title comes first because loadData() looks the page up by it and fills keyType, which
    // the keypad then needs.
    title = pageTitle;
    bgImagePath = QStringLiteral("../Parts/設定系/メンテナンス/背景_%1.png");
    pageCode = code;
    parentPageCode = 24;
    // Kept for moveToBack(), which returns to the menu at the same level.
    Form4Settei0MenuBase::StaticMenuMode = mode;
    loadData();
    keypad = new Keypad(this, 492, 155, keyType, values, false);
}

QString MaintenanceStartPage::getTitle(QString)
{
    return title;
}

void MaintenanceStartPage::loadData()
{
    loadDataManual(title, &keyType);
}

void MaintenanceStartPage::updateScreenNew()
{
    activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    MaintenancePage::drawTitle(myLabel, &item, title);
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void MaintenanceStartPage::moveToBack()
{
    // Without a switchboard the page simply stays.
    if (PageSwitchboard* b = switchboard())
        b->moveToMenu(24, this, Form4Settei0MenuBase::StaticMenuMode);
}

void MaintenanceStartPage::handleClick(MyLabel* label, const QString& id)
{
    if (!label)
        return;
    // While a box is up even "Start" goes to popupClicked(), so the page's step cannot be started
    // behind it.
    if (!active) {
        popupClicked(id);
        return;
    }
    if (id == QLatin1String("_BG_Back")) {
        BeepModule::playTouchOK();
        moveToBack();
    } else if (id == QLatin1String("Cancel")) {
        moveToBack();
    } else if (id == QLatin1String("Start")) {
        startPressed();
    }
}

// Ignores the touch by default; a page that shows boxes overrides this.
void MaintenanceStartPage::popupClicked(const QString&) { }
