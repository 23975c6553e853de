#pragma once

#include "AlertListPainter.h"
#include "AlertListRules.h"
#include "BeepModule.h"
#include "DBAlert.h"
#include "DBSetting.h"
#include "Form3Popup.h"
#include "LabelItemList.h"
#include "MyDebug.h"
#include "MyLabel.h"

#include <QList>
#include <QString>

// What the group and the person alert list are alike, said once: their
// state, the print switch, the touch dispatch, paging, the three redraws,
// the rows, the message boxes and the print check. Each list derives from it
// beside QObject and keeps what differs: the query, the background's texts
// and where the rows' columns stand (`List::Columns`), the way back and the
// printout.
template <class List> class AlertListPage
{
    friend class AlertListTestAccess;

protected:
    List* self() { return static_cast<List*>(this); }

    // The label, its touches, and the first drawing: once the list is read.
    void open()
    {
        myLabel = MyLabel::getInstance();
        QObject::connect(myLabel, &MyLabel::clicked, self(), &List::clickMyLabel);
        updateScreenNew();
    }

    // The print switch, read once: on only at 1; a missing row is off.
    void loadSettings()
    {
        int value = -1;
        DBSetting::getSetting(QString::fromUtf8("アラート照会印刷"), &value);
        printAllowed = value == 1;
    }

    // After the list was read: its length, its last page, the first page.
    void loaded()
    {
        alertLength = alertList.size();
        pageMax = AlertListRules::pageMax(alertLength);
        pageCurrent = 0;
    }

    // The list's buttons count only while no box is open; a box's answers
    // count always.
    void takeTouch(MyLabel* label, const QString& id)
    {
        if (!label)
            return;
        if (active) {
            if (id == QLatin1String("Back")) {
                self()->moveToBack();
                return;
            }
            if (id == QLatin1String("Print")) {
                tryPrint();
                return;
            }
            if (id == QLatin1String("Act_Up") || id == QLatin1String("Act_Down")) {
                tryUpdatePage(id);
                return;
            }
        }
        if (id == QLatin1String("Pop_Yes"))
            self()->print();
        else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err"))
            updateScreenNew();
    }

    // A turn past either end sounds NG and draws nothing.
    void tryUpdatePage(const QString& id)
    {
        const int page = AlertListRules::turnPage(id, pageCurrent, pageMax);
        if (page < 0) {
            BeepModule::playTouchNG();
            return;
        }
        pageCurrent = page;
        updateScreen();
    }

    void updateScreenNew()
    {
        active = true;
        myLabel->setNew();
        myLabel->setClear();
        self()->setBackground();
        myLabel->setCopy();
        myLabel->setFlash();
        updateScreen();
    }

    void updateScreen()
    {
        myLabel->setClear();
        myLabel->setPast();
        setForeground();
        myLabel->setFlash();
    }

    // The whole list, rows included, under a box: nothing on it takes a touch.
    void updateScreenPopup()
    {
        active = false;
        myLabel->setNew();
        myLabel->setClear();
        self()->setBackground();
        setFgAlert();
        myLabel->setCopy();
        myLabel->setFlash();
    }

    void setBgActionButton() { AlertListPainter(myLabel, &item).pagingAreas(active); }

    void setForeground() { setFgAlert(); }

    void setFgAlert() { AlertListPainter(myLabel, &item).rows(alertList, pageCurrent, List::Columns); }

    void showError(const QString& message)
    {
        DBG_LOG << message;
        updateScreenPopup();
        Form3Popup::showError(message, QString(), QString());
    }

    void showYesNo(const QString& message)
    {
        DBG_LOG << message;
        updateScreenPopup();
        Form3Popup::showYesNo(message, QString(), QString());
    }

    // A refusal sounds NG and says why; otherwise the list asks first.
    void tryPrint()
    {
        switch (AlertListRules::printCheck(printAllowed, alertLength)) {
        case AlertListRules::NotPermitted:
            BeepModule::playTouchNG();
            IFO_LOG << "照会印刷は許可されていません";
            showError(QString::fromUtf8("印刷は許可されていません"));
            return;
        case AlertListRules::NothingToPrint:
            BeepModule::playTouchNG();
            IFO_LOG << "印刷できるデータがありません。";
            showError(QString::fromUtf8("印刷できるデータがありません"));
            return;
        case AlertListRules::Ask:
            showYesNo(QString::fromUtf8("印刷しますか？"));
            return;
        }
    }

    bool active = true;
    LabelItemList item;
    MyLabel* myLabel = nullptr;
    bool printAllowed = false;
    QList<DBAlert::AlertItem> alertList;
    int alertLength = 0;
    int pageMax = 0;
    int pageCurrent = 0;
};
