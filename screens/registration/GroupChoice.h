#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The group choice's rules, apart from its screen: what a page key opens and
// shows, and where each group's button stands.
class GroupChoice
{
public:
    // The button grid: 4 columns of 188 px and 5 rows of 44 px from (23, 126).
    static constexpr int Columns = 4;
    static constexpr int Rows = 5;
    static constexpr int Slots = Columns * Rows;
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
    // The top-left corner of grid slot 0 to 19.
    static Button slotButton(int slot);
    // The groups' buttons in list order (entries: code, name). A code from 1
    // to 20 stands at its own slot, codes 1 to 4 on the first row; any other
    // code (0 or less, above 20, not a number, or a slot taken already) takes
    // the first free slot. Groups for which no slot is left come back in
    // `left`.
    static QList<Button> layout(const QList<QStringList>& groups, QStringList* left = nullptr);

    // What a touch on the screen asks for.
    enum Action { Back, AllGroups, Practice, Nothing, PickGroup };
    static Action actionOf(const QString& id);
};
