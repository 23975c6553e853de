/*
 * Works out, without drawing anything, what the group choice shows for a page key, where each
 * group's button stands and what a touched id asks for. The layout runs in two passes over shared
 * slot marks: codes that name a free slot are placed first, and the remaining groups fill the
 * gaps.
 */
#include "GroupChoice.h"

#include "PageRegistry.h"
#include "XSystem.h"

#include <QVector>

int GroupChoice::targetPage(const QString& key)
{
    return PageRegistry::groupTargetPage(key);
}

QString GroupChoice::title(const QString& key, int mode)
{
    if (key == QLatin1String("CardReg"))
        return QStringLiteral("非接触カードの登録");
    if (key == QLatin1String("FingerReg"))
        return QStringLiteral("指静脈の登録");
    if (key == QLatin1String("NitibetuKinmu"))
        return mode == XSystem::Velto ? QStringLiteral("日別打刻照会") : QStringLiteral("日別勤務照会");
    if (key == QLatin1String("AlertGroup"))
        return QStringLiteral("アラートグループ");
    // An unknown key is shown as its own title.
    return key;
}

QString GroupChoice::allGroupsImage(int targetPage)
{
    return targetPage == 6 ? QStringLiteral("../Parts/右上ボタン/全グループ戻る.png")
                           : QStringLiteral("../Parts/右上ボタン/全グループ終了.png");
}

bool GroupChoice::offersPractice(const QString& key)
{
    return key == QLatin1String("FingerReg");
}

QString GroupChoice::fingerCountText(int registeredEmployees)
{
    return QStringLiteral("登録指数 %1 指").arg(2 * registeredEmployees, 4);
}

GroupChoice::Button GroupChoice::slotButton(int slot)
{
    Button b;
    // Slots run left to right, then down: slot 5 is column 1 of row 1, at (211, 170), and slot 23
    // is at (587, 346).
    b.x = 23 + ButtonW * (slot % Columns);
    b.y = 126 + ButtonH * (slot / Columns);
    return b;
}

QList<GroupChoice::Button> GroupChoice::layout(const QList<QStringList>& groups, QStringList* left)
{
    const int drawn = qMin(int(groups.size()), MaxButtons);
    // Only the codes are handed back, and they are appended, so entries already in the caller's
    // list stay.
    if (left)
        for (int i = drawn; i < groups.size(); ++i)
            left->append(groups.at(i).value(0));
    QVector<int> slotOf(drawn, -1);
    bool taken[Slots] = {};
    // First the codes that name a slot, then the rest in order: 21 buttons
    // always find one of the 24.
    for (int i = 0; i < drawn; ++i) {
        bool ok = false;
        const int code = groups.at(i).value(0).trimmed().toInt(&ok);
        // The first group in list order keeps a contested slot. Codes 3, 3 and 30 give slot 2 to
        // the first; the others take slots 0 and 1 in the second pass.
        if (ok && code >= 1 && code <= Slots && !taken[code - 1]) {
            slotOf[i] = code - 1;
            taken[code - 1] = true;
        }
    }
    int nextFree = 0;
    for (int i = 0; i < drawn; ++i) {
        if (slotOf[i] >= 0)
            continue;
        while (taken[nextFree])
            ++nextFree;
        slotOf[i] = nextFree;
        taken[nextFree] = true;
    }
    QList<Button> out;
    // The buttons come out in list order, not in slot order.
    for (int i = 0; i < drawn; ++i) {
        Button b = slotButton(slotOf[i]);
        b.code = groups.at(i).value(0);
        b.name = groups.at(i).value(1);
        out << b;
    }
    return out;
}

GroupChoice::Action GroupChoice::actionOf(const QString& id)
{
    if (id == QLatin1String("Back"))
        return Back;
    if (id == QLatin1String("All"))
        return AllGroups;
    if (id == QLatin1String("Practice"))
        return Practice;
    if (id.isEmpty())
        return Nothing;
    // Other ids count as a group without being checked against the group list.
    return PickGroup;
}
