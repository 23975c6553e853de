#pragma once

#include "BeepModule.h"
#include "EmployeeList.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"

#include <QString>
#include <QStringList>

// What the card and the finger vein registration do alike, said once: the
// employee list with its per-employee records (each read from the store the
// first time its page is shown), the redraws, the list's cells, message and
// page number, paging and the way back. Each screen keeps its own members and
// named operations and hands itself in (the screens befriend this); what a
// record holds (a card or a finger id) and how it is read is the screen's.
// No base class: each screen stays a plain QObject.
struct RegistrationListFlow {
    // The group's employees, one record each, none read yet.
    template <class Screen> static void loadListUser(Screen* s, const QString& groupCode)
    {
        using Record = typename decltype(s->cache)::mapped_type;
        s->list.loadGroup(groupCode);
        DBG_LOG << "count:" << s->list.count();
        s->cache.clear();
        for (const QStringList& entry : s->list.entries()) {
            Record record;
            record.userID = entry.value(0).toInt();
            record.name = entry.value(1);
            s->cache.insert(record.userID, record);
        }
    }

    // Reads the records of the page shown, each once.
    template <class Screen> static void loadPage(Screen* s, void (Screen::*loadUser)(int))
    {
        for (const QStringList& entry : s->list.pageEntries())
            (s->*loadUser)(entry.value(0).toInt());
        DBG_LOG << "end.";
    }

    // An employee's id as the store holds it (empty when none), unless read
    // before.
    template <class Screen>
    static void loadUser(
        Screen* s, int userID, bool (*read)(int, QString*), void (Screen::*setUser)(int, QString))
    {
        if (s->cache.value(userID).loaded)
            return;
        QString id;
        (void)read(userID, &id);
        (s->*setUser)(userID, id);
    }

    template <class Screen, class Record>
    static void setUser(Screen* s, int userID, QString Record::*field, const QString& id)
    {
        Record& record = s->cache[userID];
        record.userID = userID;
        record.*field = id;
        record.loaded = true;
    }

    template <class Screen> static void updateScreen(Screen* s)
    {
        s->myLabel->setClear();
        s->myLabel->setPast();
        s->setForeground();
        s->myLabel->setFlash();
    }

    // The whole screen at once, drawn under a box.
    template <class Screen> static void updateScreenFade(Screen* s)
    {
        s->myLabel->setNew();
        s->myLabel->setClear();
        s->setBackground();
        s->setForeground();
        s->myLabel->setFlash();
    }

    template <class Screen> static void setBgImage(Screen* s)
    {
        ItemPainter(s->myLabel, &s->item)
            .area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/グループ/背景.png"));
    }

    template <class Screen> static void setBgTitle(Screen* s, const QString& title)
    {
        ItemPainter(s->myLabel, &s->item).text(title, 70, 24, 26, 0, ItemPainter::White);
    }

    // The top-right strip; its picture is carried by its first button.
    template <class Screen> static void setBgStrip(Screen* s)
    {
        ItemPainter paint(s->myLabel, &s->item);
        paint.area(
            QStringLiteral("Prev"), 538, 14, 82, 51, EmployeeList::stripImage(s->groupsExist));
        paint.area(QStringLiteral("Next"), 620, 14, 82, 51);
        paint.area(QStringLiteral("Back"), 700, 14, 82, 51);
    }

    template <class Screen> static void setBgItems(Screen* s)
    {
        const QList<QStringList> entries = s->list.pageEntries();
        for (int k = 0; k < entries.size(); ++k)
            s->setItem(entries.at(k).value(0), entries.at(k).value(1), k, false);
    }

    // The cells again, those of registered employees framed.
    template <class Screen, class Record>
    static void setFgItems(Screen* s, QString Record::*field, bool (*isRegistered)(const QString&))
    {
        const QList<QStringList> entries = s->list.pageEntries();
        for (int k = 0; k < entries.size(); ++k) {
            const int userID = entries.at(k).value(0).toInt();
            s->setItem(entries.at(k).value(0), entries.at(k).value(1), k,
                isRegistered(s->cache.value(userID).*field));
        }
    }

    template <class Screen> static void setFgMessage(Screen* s, const QString& text)
    {
        ItemPainter(s->myLabel, &s->item).text(text, 400, 430, 20, 1, ItemPainter::Black);
    }

    template <class Screen> static void setFgPage(Screen* s)
    {
        ItemPainter(s->myLabel, &s->item)
            .text(EmployeeList::pageText(s->list.currentPage(), s->list.lastPage()), 715, 375, 20,
                1, ItemPainter::Black);
    }

    // A cell takes its touch only while the screen does.
    template <class Screen>
    static void setItem(
        Screen* s, const QString& id, const QString& name, int cell, bool registered)
    {
        ItemPainter paint(s->myLabel, &s->item);
        EmployeeList::drawCell(paint, s->active ? id : QString(), name, cell, registered);
    }

    // The record of a touched name, or none for an id the list does not hold.
    template <class Screen> static bool pick(Screen* s, const QString& id, int* userID)
    {
        bool ok = false;
        *userID = id.toInt(&ok);
        if (!ok || !s->cache.contains(*userID)) {
            DBG_LOG << "一覧にない:" << id;
            return false;
        }
        return true;
    }

    // A turn past either end of the list sounds NG and draws nothing.
    template <class Screen> static void tryMovePage(Screen* s, const QString& id)
    {
        s->activate();
        if (!s->list.move(id)) {
            BeepModule::playTouchNG();
            return;
        }
        s->updateScreenNew();
    }

    // Back to the group choice (opened with the screen's key) while groups
    // exist, else to the clock screen.
    template <class Screen> static void moveToBack(Screen* s, const QString& key)
    {
        PageSwitchboard* board = PageSwitchboard::switchboardOf(s);
        if (!board)
            return;
        if (s->groupsExist)
            board->moveToShokai(17, s, key, QString());
        else
            board->returnPage(s, false);
    }
};
