#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The lunch-box ordering screen's rules, apart from its screen: when an order
// window counts as closed, which tab the screen opens on, how items are
// chosen, where items, tabs and calendar days stand, and the texts of its
// boxes. Times are minutes of the day, -1 for a time that is not set; dates
// are time_t of local midnight.
class BentoRules
{
public:
    // One of the four daily order windows.
    struct Window {
        int start = -1;
        int end = -1;
    };

    // One lunch-box button of the menu (a panel row of screen 2).
    struct Item {
        QString buttonCode;
        int pageCode = 0; // the order window 0 to 3
        int posCode = 0;
        int kind = 0;
        QString name;
        QString caption;
        int column = 0; // posCode % 4
        int row = 0; // posCode / 4
    };
    // From DBBento::getBento's row: code, window, position, kind, name, caption.
    static Item itemOf(const QStringList& row);

    static constexpr int Windows = 4;
    static constexpr int MaxChosen = 5;
    // The grid holds five rows of four: the action buttons lie below it.
    static constexpr int Positions = 20;
    // An item the screen can draw: its position lies on the grid.
    static bool onGrid(int posCode);

    static int minuteOf(const QDateTime& t);

    // "08:00～10:30"; an unset time reads "--:--".
    static QString windowText(const Window& w);
    // "受付時間１" to "受付時間４" for windows 0 to 3.
    static QString windowTitle(int window);

    // Whether a window counts as closed for the order date: a later date is
    // open, a close marker or an earlier date closes it, and today it closes
    // after its end minute (an unset end: at once). Nothing closes a window
    // before its start.
    static bool isClosed(uint orderDate, uint today, bool marker, int now, int end);
    // Outside the window's time (for today's orders): before its start or
    // after its end.
    static bool isOutOfOrderTime(int now, const Window& w);
    // The tab the screen opens on: the first window open now and without
    // today's close marker; else the first with both times set and no marker;
    // else window 0. `markedToday(k)` asks for window k's marker.
    static int openingWindow(
        const QList<Window>& windows, int now, const std::function<bool(int)>& markedToday);

    // A tap on an item in ordering: a chosen item is dropped, any other is
    // added, a sixth dropping the oldest. `added` says which it was.
    static QStringList choose(QStringList chosen, const QString& code, bool* added = nullptr);
    // The chosen items of a window in menu order (the order they are stored
    // and printed in, whatever order they were tapped in).
    static QList<Item> chosenInMenuOrder(
        const QList<Item>& menu, int window, const QStringList& chosen);

    // "CloseOrder" is offered for today's orders inside the window's time
    // while the window is not closed.
    static bool closeOffered(bool orderDateToday, int now, const Window& w, bool closed);

    // "CancelOrder" is offered unless orders are stamped early or tickets
    // printed (neither can be undone here), or, for today's orders, the window
    // is outside its time or closed.
    static bool cancelOffered(
        bool earlySend, bool ticketPrinting, bool orderDateToday, bool outOfTime, bool closed);

    // How a tab looks: a touch area unless its start is unset; the disabled
    // picture when closed or when start equals end.
    struct Tab {
        bool touchable = false;
        QString image;
        int titleGrey = 255;
        int textGrey = 200;
    };
    static Tab tabOf(const Window& w, bool closed, bool selected);

    // The boxes' texts.
    struct Box {
        QString title;
        QString line1;
        QString line2;
    };
    static Box beforeStart(int window);
    static Box afterEnd(int window);
    // A closed window: by its closer when the name is known, else by time.
    static Box closed(int window, const QString& closerName);
    static Box ticketRefused();
    static Box storeFailed();
    static Box storedWithoutTicket();
    static Box stored(const QString& userName);
    // Cancelling and closing.
    static Box cancelAsk();
    static Box cancelRefused();
    static Box cancelFailed();
    static Box cancelled(const QString& userName);
    static Box closedBy(const QString& userName);
    // The prompt of checking and closing: its box's line 1 and the message
    // under it, for a finger or a card.
    static QString identifyLine(bool finger);
    static QString checkMessage(bool finger);
    static QString closeMessage(bool finger);

    // One day of the order calendar: its cell, picture and touch id (empty
    // when it cannot be picked) and the grey level of its number.
    struct DayCell {
        QDate day;
        int column = 0; // 0 Sunday to 6 Saturday
        int row = 0; // 0 to 5
        QString image;
        QString id;
        int grey = 0;
    };
    static constexpr int CalendarRows = 6;
    static constexpr int CalendarColumns = 7;
    // The first day of the month shown, `monthOffset` months after today's.
    static QDate shownMonth(const QDate& today, int monthOffset);
    // The 42 days shown from the Sunday before the shown month's 1st (a whole
    // week before when the 1st is a Sunday): today and the days before
    // today + span are picked; earlier days are grey.
    static QList<DayCell> calendar(const QDate& today, int monthOffset, int span);
    // The day span from the setting "弁当受付日数" (0 when it cannot be read).
    static int daySpan(int orderDays);
};
