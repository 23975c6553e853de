/*
 * Turns stored slot numbers into button ids, lets the user choose and reorder them, and turns the
 * result back into slots. idsOfSlots() gives the saved ids, choose() edits the selection,
 * preview() merges the two into one sorted list, and the move functions, slotsOf() and
 * previewPlaces() work on that list. The selection is kept without the menu button, which
 * preview() adds and choiceOf() takes out again. The lists belong to the caller and are changed
 * through pointers.
 */
#include "TokeiMenuRules.h"

#include "XSystem.h"

const QString TokeiMenuRules::Menu = QStringLiteral("01");
const QString TokeiMenuRules::Log = QStringLiteral("00");

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// One button with its title and enabling switch, each in two forms because Velto mode words some
// of them differently.
struct Button {
    const char* id;
    const char* title;
    const char* veltoTitle;
    const char* switchName; // empty: always offered
    const char* veltoSwitch;
};

const Button kButtons[] = {
    {"00", "打刻履歴", "打刻履歴", "", ""},
    {"01", "メニュー", "メニュー", "", ""},
    {"02", "個人別勤務照会", "個人別打刻照会", "個人別勤務照会", "個人別打刻照会"},
    {"03", "個人別実績照会", "個人別実績照会", "個人別実績照会", "個人別実績照会"},
    {"04", "日別勤務照会", "日別打刻照会", "日別勤務照会", "日別打刻照会"},
    {"05", "お弁当", "お弁当", "", ""},
    {"06", "通信", "通信", "", ""},
    {"07", "シフト確認", "シフト確認", "シフト確認", "シフト確認"},
    {"08", "アラート個人", "アラート個人", "アラート照会", "アラート照会"},
    {"09", "アラートグループ", "アラートグループ", "アラート照会", "アラート照会"},
};

const Button* buttonOf(const QString& id)
{
    for (const Button& b : kButtons)
        if (id == QLatin1String(b.id))
            return &b;
    return nullptr;
}

} // namespace

QString TokeiMenuRules::title(const QString& id, int mode)
{
    const Button* b = buttonOf(id);
    if (!b)
        return id;
    return L(mode == XSystem::Velto ? b->veltoTitle : b->title);
}

QList<TokeiMenuRules::MenuItem> TokeiMenuRules::candidates(int mode)
{
    const struct {
        const char* id;
        short x, y;
    } places[] = {{"02", 25, 100}, {"03", 25, 141}, {"04", 25, 182}, {"08", 25, 223},
        {"09", 25, 264}, {"00", 245, 100}, {"", 245, 141}, {"07", 245, 182}};
    QList<MenuItem> out;
    for (const auto& p : places) {
        // The place with a blank id is the one whose button depends on the mode; it is filled in
        // before the title is looked up.
        QString id = QString::fromLatin1(p.id);
        if (id.isEmpty())
            id = mode == XSystem::Basic ? QStringLiteral("05") : QStringLiteral("06");
        out.append({id, title(id, mode), p.x, p.y});
    }
    return out;
}

QString TokeiMenuRules::switchOf(const QString& id, int mode)
{
    const Button* b = buttonOf(id);
    if (!b)
        return QString();
    return L(mode == XSystem::Velto ? b->veltoSwitch : b->switchName);
}

bool TokeiMenuRules::switchOn(int value)
{
    return value > 0;
}

QStringList TokeiMenuRules::idsOfSlots(const QList<int>& slotValues)
{
    QStringList out;
    // The cast turns a negative value into a very large one, so a single comparison drops both -1
    // and anything above 9. The number is padded to two digits: 7 becomes "07".
    for (int v : slotValues)
        if (unsigned(v) < 10u)
            out << QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    return out;
}

TokeiMenuRules::Choice TokeiMenuRules::choose(
    QStringList* selected, const QString& id, Limit* limit)
{
    // Counts the selection before the tap. The menu button must not be in it, or it would use up
    // one of the allowed places.
    const int n = selected->size();
    Limit applied = NoLimit;
    bool allowed = false;
    if (selected->contains(id)) {
        selected->removeAll(id);
        if (limit)
            *limit = NoLimit;
        return Unchosen;
    }
    // The limits follow from the seven slots: the log takes five, which leaves one for another
    // button and one for the menu. Without the log, six buttons and the menu fill them.
    if (selected->contains(Log)) {
        applied = OneBesideTheLog;
        allowed = n <= 1;
    } else if (id == Log) {
        applied = LogAmongFew;
        allowed = n <= 1;
    } else {
        applied = SixAndTheMenu;
        allowed = n <= 5;
    }
    // Reported for an accepted tap as well, so a limit here does not by itself mean a refusal.
    if (limit)
        *limit = applied;
    if (!allowed)
        return Refused;
    selected->append(id);
    return Chosen;
}

// Compares in both directions and ignores the order; the menu button may be missing from the
// selection.
bool TokeiMenuRules::sameChoice(const QStringList& saved, const QStringList& selected)
{
    for (const QString& id : saved)
        if (id != Menu && !selected.contains(id))
            return false;
    for (const QString& id : selected)
        if (!saved.contains(id))
            return false;
    return true;
}

QStringList TokeiMenuRules::preview(const QStringList& saved, const QStringList& selected)
{
    QStringList out;
    auto add = [&out](const QString& id) {
        if (!out.contains(id))
            out << id;
    };
    // Saved 03, 02, 01 with selection 02, 03 stays 03, 02, 01. Once 04 is chosen too, the saved
    // order is dropped and the result is 02, 03, 04, 01.
    if (sameChoice(saved, selected))
        for (const QString& id : saved)
            add(id);
    for (const QString& id : selected)
        add(id);
    add(Menu);
    return out;
}

bool TokeiMenuRules::moveUp(QStringList* sorted, const QString& mark)
{
    const int i = sorted->indexOf(mark);
    // An index of 0 is already at the top, and -1 means the mark is not in the list.
    if (i <= 0 || mark == Menu)
        return false;
    sorted->move(i, i - 1);
    return true;
}

bool TokeiMenuRules::moveDown(QStringList* sorted, const QString& mark)
{
    const int i = sorted->indexOf(mark);
    // The last place belongs to the menu button, so the one before it cannot move down: in 02, 03,
    // 01 the mark 03 has index 1, which equals size - 2.
    if (i < 0 || i >= sorted->size() - 2 || mark == Menu || mark.isEmpty())
        return false;
    sorted->move(i, i + 1);
    return true;
}

bool TokeiMenuRules::remove(QStringList* sorted, const QString& mark)
{
    if (!sorted->contains(mark) || mark == Menu)
        return false;
    sorted->removeAll(mark);
    return true;
}

QStringList TokeiMenuRules::choiceOf(const QStringList& sorted)
{
    QStringList out = sorted;
    out.removeAll(Menu);
    return out;
}

QList<int> TokeiMenuRules::slotsOf(const QStringList& sorted, bool* fits)
{
    QList<int> slotValues;
    for (int s = 0; s < SlotCount; ++s)
        slotValues << -1;
    int s = 0;
    int placed = 0;
    for (const QString& id : sorted) {
        if (s >= SlotCount)
            break;
        slotValues[s] = id.toInt();
        ++placed;
        // The slots skipped after the log stay -1: 00, 03, 01 is stored as 0, -1, -1, -1, -1, 3,
        // 1. With one more button the menu finds no slot and fits becomes false.
        s += id == Log ? LogSlots : 1;
    }
    if (fits)
        *fits = placed == sorted.size() && !sorted.isEmpty() && sorted.last() == Menu;
    return slotValues;
}

QList<TokeiMenuRules::Place> TokeiMenuRules::previewPlaces(const QStringList& sorted)
{
    QList<Place> out;
    int offset = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const QString& id = sorted.at(i);
        if (id == Menu) {
            // The menu button has a fixed place below a full column instead of following the last
            // button. Six buttons end at 80 + 34 * 5 + 29 = 279, just above 284.
            out.append({id, offset == 0 ? 284 : 322, false});
        } else if (id == Log) {
            out.append({id, 80 + 34 * i, true});
            // Pushes the buttons after the log below its tall box: with the log first, the next
            // one is drawn at 80 + 34 + 174 = 288, and the box ends at 282.
            offset = 174;
        } else {
            out.append({id, 80 + 34 * i + offset, false});
        }
    }
    return out;
}
