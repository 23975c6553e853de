#pragma once

#include "AlertListPainter.h"
#include "AlertListRules.h"
#include "BeepModule.h"
#include "DBSetting.h"
#include "Form3Popup.h"
#include "MyDebug.h"
#include "MyLabel.h"

#include <QString>

// What the group and the person alert list do alike, said once: the print
// switch, the touch dispatch, paging, the three redraws, the message boxes
// and the print check. Each list keeps its own members and operations and
// hands itself in (the lists befriend this); where the twins differ (the
// query, the background's texts, the way back and the printout) each keeps
// its own body. No base class: each list stays a plain QObject.
struct AlertListFlow {
    // The print switch, read once: on only at 1; a missing row is off.
    template <class List> static void loadSettings(List* list)
    {
        int value = -1;
        DBSetting::getSetting(QString::fromUtf8("アラート照会印刷"), &value);
        list->printAllowed = value == 1;
    }

    // After the list was read: its length, its last page, the first page.
    template <class List> static void loaded(List* list)
    {
        list->alertLength = list->alertList.size();
        list->pageMax = AlertListRules::pageMax(list->alertLength);
        list->pageCurrent = 0;
    }

    // The list's buttons count only while no box is open; a box's answers
    // count always.
    template <class List> static void clickMyLabel(List* list, MyLabel* label, const QString& id)
    {
        if (!label)
            return;
        if (list->active) {
            if (id == QLatin1String("Back")) {
                list->moveToBack();
                return;
            }
            if (id == QLatin1String("Print")) {
                list->tryPrint();
                return;
            }
            if (id == QLatin1String("Act_Up") || id == QLatin1String("Act_Down")) {
                list->tryUpdatePage(id);
                return;
            }
        }
        if (id == QLatin1String("Pop_Yes"))
            list->print();
        else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err"))
            list->updateScreenNew();
    }

    // A turn past either end sounds NG and draws nothing.
    template <class List> static void tryUpdatePage(List* list, const QString& id)
    {
        const int page = AlertListRules::turnPage(id, list->pageCurrent, list->pageMax);
        if (page < 0) {
            BeepModule::playTouchNG();
            return;
        }
        list->pageCurrent = page;
        list->updateScreen();
    }

    template <class List> static void updateScreenNew(List* list)
    {
        list->active = true;
        list->myLabel->setNew();
        list->myLabel->setClear();
        list->setBackground();
        list->myLabel->setCopy();
        list->myLabel->setFlash();
        list->updateScreen();
    }

    template <class List> static void updateScreen(List* list)
    {
        list->myLabel->setClear();
        list->myLabel->setPast();
        list->setForeground();
        list->myLabel->setFlash();
    }

    // The whole list, rows included, under a box: nothing on it takes a touch.
    template <class List> static void updateScreenPopup(List* list)
    {
        list->active = false;
        list->myLabel->setNew();
        list->myLabel->setClear();
        list->setBackground();
        list->setFgAlert();
        list->myLabel->setCopy();
        list->myLabel->setFlash();
    }

    template <class List> static void setBgActionButton(List* list)
    {
        AlertListPainter(list->myLabel, &list->item).pagingAreas(list->active);
    }

    template <class List> static void showError(List* list, const QString& message)
    {
        DBG_LOG << message;
        list->updateScreenPopup();
        Form3Popup::showError(message, QString(), QString());
    }

    template <class List> static void showYesNo(List* list, const QString& message)
    {
        DBG_LOG << message;
        list->updateScreenPopup();
        Form3Popup::showYesNo(message, QString(), QString());
    }

    // A refusal sounds NG and says why; otherwise the list asks first.
    template <class List> static void tryPrint(List* list)
    {
        switch (AlertListRules::printCheck(list->printAllowed, list->alertLength)) {
        case AlertListRules::NotPermitted:
            BeepModule::playTouchNG();
            IFO_LOG << "照会印刷は許可されていません";
            list->showError(QString::fromUtf8("印刷は許可されていません"));
            return;
        case AlertListRules::NothingToPrint:
            BeepModule::playTouchNG();
            IFO_LOG << "印刷できるデータがありません。";
            list->showError(QString::fromUtf8("印刷できるデータがありません"));
            return;
        case AlertListRules::Ask:
            list->showYesNo(QString::fromUtf8("印刷しますか？"));
            return;
        }
    }
};
