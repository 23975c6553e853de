#pragma once

#include "BeepModule.h"
#include "DBMaster.h"
#include "EmployeeList.h"
#include "Form3Popup.h"
#include "ItemPainter.h"
#include "LabelItemList.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"

#include <QString>
#include <QStringList>

// What the card and the finger vein registration are alike, said once: the
// employee list with a record per employee (its stored id read the first
// time its page is shown), the redraws, the list's cells, message and page
// number, paging, the way back, the boxes they share and the return to the
// list. Each screen derives from it beside QObject and names what differs:
//   Record, cache          its record type and the records by user id
//   IdField                the record's stored id (a card or a finger id)
//   IsRegistered(id)       whether an id counts as registered
//   ReadStoredId(user, id) the store's read of an employee's id
//   texts()                its title, instruction and group choice key
// and may add its own top-right buttons (setBgBackButton) and items of the
// full drawing (setFullDrawingItems).
struct RegistrationTexts {
    QString title;
    QString instruction;
    QString pageKey;
};

template <class Screen> class RegistrationListPage
{
protected:
    Screen* self() { return static_cast<Screen*>(this); }

    void activate() { active = true; }
    void deactivate() { active = false; }

    // The end of construction: the list read and drawn, taking touches.
    void openList(const QString& code)
    {
        myLabel = MyLabel::getInstance();
        QObject::connect(myLabel, &MyLabel::clicked, self(), &Screen::clickMyLabel);
        groupCode = code;
        armed = false;
        groupsExist = DBMaster::existsGroup();
        loadListUser(code);
        activate();
        updateScreenNew();
    }

    // ---------------------------------------------------------------- drawing

    void updateScreenNew()
    {
        myLabel->setNew();
        myLabel->setClear();
        setBackground();
        // What belongs to the full drawing alone stays in its snapshot.
        self()->setFullDrawingItems();
        myLabel->setCopy();
        myLabel->setFlash();
        updateScreen();
    }

    void setFullDrawingItems() {}

    void updateScreen()
    {
        myLabel->setClear();
        myLabel->setPast();
        setForeground();
        myLabel->setFlash();
    }

    // The whole screen at once, drawn under a box.
    void updateScreenFade()
    {
        myLabel->setNew();
        myLabel->setClear();
        setBackground();
        setForeground();
        myLabel->setFlash();
    }

    void setBackground()
    {
        setBgImage();
        setBgTitle();
        self()->setBgBackButton();
        setBgItems();
    }

    void setForeground()
    {
        loadUserPage();
        setFgItems();
        setFgMessage(Screen::texts().instruction);
        setFgPage();
    }

    void setBgImage()
    {
        ItemPainter(myLabel, &item)
            .area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/グループ/背景.png"));
    }

    void setBgTitle() { ItemPainter(myLabel, &item).text(Screen::texts().title, 70, 24, 26, 0, ItemPainter::White); }

    // The top-right buttons: the strip alone unless the screen has more.
    void setBgBackButton() { setBgStrip(); }

    // The top-right strip; its picture is carried by its first button.
    void setBgStrip()
    {
        ItemPainter paint(myLabel, &item);
        paint.area(QStringLiteral("Prev"), 538, 14, 82, 51, EmployeeList::stripImage(groupsExist));
        paint.area(QStringLiteral("Next"), 620, 14, 82, 51);
        paint.area(QStringLiteral("Back"), 700, 14, 82, 51);
    }

    void setBgItems()
    {
        const QList<QStringList> entries = list.pageEntries();
        for (int k = 0; k < entries.size(); ++k)
            setItem(entries.at(k).value(0), entries.at(k).value(1), k, false);
    }

    // The cells again, those of registered employees framed.
    void setFgItems()
    {
        const QList<QStringList> entries = list.pageEntries();
        for (int k = 0; k < entries.size(); ++k) {
            const int userID = entries.at(k).value(0).toInt();
            setItem(entries.at(k).value(0), entries.at(k).value(1), k,
                Screen::IsRegistered(self()->cache.value(userID).*Screen::IdField));
        }
    }

    void setFgMessage(const QString& text)
    {
        ItemPainter(myLabel, &item).text(text, 400, 430, 20, 1, ItemPainter::Black);
    }

    void setFgPage()
    {
        ItemPainter(myLabel, &item)
            .text(EmployeeList::pageText(list.currentPage(), list.lastPage()), 715, 375, 20, 1,
                ItemPainter::Black);
    }

    // A cell takes its touch only while the screen does.
    void setItem(const QString& id, const QString& name, int cell, bool registered)
    {
        ItemPainter paint(myLabel, &item);
        EmployeeList::drawCell(paint, active ? id : QString(), name, cell, registered);
    }

    // ---------------------------------------------------------------- boxes

    // Asks for a card or a finger; a read is taken from now on.
    void showAsk(const QString& title, const QString& name, const QStringList& lines)
    {
        deactivate();
        updateScreenFade();
        Form3Popup::showCardTouch(title, name, lines.value(0), lines.value(1), lines.value(2));
        armed = true;
    }

    // The employee is registered: change, delete or no.
    void showRegistered(const QString& name)
    {
        deactivate();
        updateScreenFade();
        Form3Popup::showCardAction(name, QStringLiteral("は登録済みです"), QString(), QString());
    }

    // What was read, to be stored on yes.
    void showConfirm(const QString& name, const QStringList& lines)
    {
        deactivate();
        updateScreenFade();
        Form3Popup::showCardYesNo(name, lines.value(0), lines.value(1), lines.value(2));
    }

    // What was read is someone's already: `name`'s.
    void showInUse(const QString& name)
    {
        deactivate();
        updateScreenFade();
        Form3Popup::showCardInfo(name, QStringLiteral("として登録されています"), QString(), QString());
    }

    void showDeleteQuestion()
    {
        deactivate();
        updateScreenFade();
        Form3Popup::showYesNoDelete(QString(), QStringLiteral("削除しますか"), QString());
    }

    // Back to the list, drawn in full and taking touches; nothing is read.
    void backToList()
    {
        armed = false;
        activate();
        updateScreenNew();
    }

    // After a save or a deletion: the stored id in the record on success,
    // no employee selected, the list again.
    void stored(bool ok, const QString& id)
    {
        if (ok) {
            setUser(selectedUserID, id);
        } else {
            ERR_LOG << "保存に失敗しました。";
            BeepModule::playTouchNG();
        }
        selectedUserID = 0;
        selectedName.clear();
        backToList();
    }

    // ---------------------------------------------------------------- touches

    // A touch on the list itself: paging, the way back, or a name. False for
    // an id that is not the list's (the screen's own buttons).
    bool takeListTouch(const QString& id)
    {
        if (id == QLatin1String("Prev") || id == QLatin1String("Next"))
            tryMovePage(id);
        else if (id == QLatin1String("Back"))
            moveToBack();
        else if (!id.isEmpty())
            return false;
        return true;
    }

    // The record of a touched name, now the selected employee; false for an
    // id the list does not hold.
    bool pick(const QString& id)
    {
        bool ok = false;
        const int userID = id.toInt(&ok);
        if (!ok || !self()->cache.contains(userID)) {
            DBG_LOG << "一覧にない:" << id;
            return false;
        }
        selectedUserID = userID;
        selectedName = self()->cache.value(userID).name;
        return true;
    }

    // A turn past either end of the list sounds NG and draws nothing.
    void tryMovePage(const QString& id)
    {
        armed = false;
        activate();
        if (!list.move(id)) {
            BeepModule::playTouchNG();
            return;
        }
        updateScreenNew();
    }

    // Back to the group choice (opened with the screen's key) while groups
    // exist, else to the clock screen.
    void moveToBack()
    {
        PageSwitchboard* board = PageSwitchboard::switchboardOf(self());
        if (!board)
            return;
        if (groupsExist)
            board->moveToShokai(17, self(), Screen::texts().pageKey, QString());
        else
            board->returnPage(self(), false);
    }

    // ---------------------------------------------------------------- loading

    // The group's employees, one record each, none read yet.
    void loadListUser(const QString& code)
    {
        list.loadGroup(code);
        DBG_LOG << "count:" << list.count();
        self()->cache.clear();
        for (const QStringList& entry : list.entries()) {
            typename Screen::Record record;
            record.userID = entry.value(0).toInt();
            record.name = entry.value(1);
            self()->cache.insert(record.userID, record);
        }
    }

    // Reads the records of the page shown, each once.
    void loadUserPage()
    {
        for (const QStringList& entry : list.pageEntries())
            loadUser(entry.value(0).toInt());
        DBG_LOG << "end.";
    }

    // An employee's id as the store holds it (empty when none), unless read
    // before.
    void loadUser(int userID)
    {
        if (self()->cache.value(userID).loaded)
            return;
        QString id;
        (void)Screen::ReadStoredId(userID, &id);
        setUser(userID, id);
    }

    void setUser(int userID, const QString& id)
    {
        auto& record = self()->cache[userID];
        record.userID = userID;
        record.*Screen::IdField = id;
        record.loaded = true;
    }

    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QString groupCode;
    bool groupsExist = false;
    EmployeeList list;
    bool active = false;
    bool armed = false;
    int selectedUserID = 0;
    QString selectedName;
};
