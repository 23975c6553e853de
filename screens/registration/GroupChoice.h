#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The group choice's rules, apart from its screen: what a page key opens and
// shows, and where each group's button stands.
class GroupChoice
{
public:
    // The button grid: 4 columns of 188 px and 5 rows of 44 px from (23, 126),
    // and a sixth row below it for codes 21 to 24.
    static constexpr int Columns = 4;
    static constexpr int Rows = 5;
    static constexpr int Slots = Columns * (Rows + 1);
    // At most this many groups get a button, the first in list order.
    static constexpr int MaxButtons = 21;
    static constexpr int ButtonW = 188;
    static constexpr int ButtonH = 44;

    // The page a key leads to: 18, 19, 6, 22, or 0 for an unknown key.
    static int targetPage(const QString& key);
    // The screen's title for a key in an operating mode.
    static QString title(const QString& key, int mode);
    // The all-groups button's picture: back (the daily inquiry) or end.
    static QString allGroupsImage(int targetPage);
    // Only the finger vein registration offers practice and the finger count.
    static bool offersPractice(const QString& key);
    // "登録指数    6 指": two fingers a registered employee, in a field of 4.
    static QString fingerCountText(int registeredEmployees);

    struct Button {
        QString code;
        QString name;
        int x = 0;
        int y = 0;
    };
    // The top-left corner of slot 0 to 23.
    static Button slotButton(int slot);
    // The buttons of the first 21 groups in list order (entries: code,
    // name). A code from 1 to 24 stands at its own slot, codes 1 to 4 on the
    // first row, 21 to 24 on the row below the grid; a code that would stand
    // off the screen or under the message (0 or less, above 24, not a number)
    // or on a slot taken already takes the first free slot. The groups after
    // the 21st come back in `left`.
    static QList<Button> layout(const QList<QStringList>& groups, QStringList* left = nullptr);

    // What a touch on the screen asks for.
    enum Action { Back, AllGroups, Practice, Nothing, PickGroup };
    static Action actionOf(const QString& id);
};
