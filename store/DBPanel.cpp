/*
 * Keeps the panel buttons in one SQLite table and returns them as a map by button code, as padded
 * page grids or as single lookups. Both ways of inserting build their values in panelRow, which
 * derives the screen, page and position columns from the four-digit button code; the reads then
 * filter on those columns, and the grids rely on the code for their order. The functions hold no
 * state of their own and reach the file through the shared DB instance, or through DBTransaction
 * when the whole table is replaced. The kubun tests at the end use no database: a list passes when
 * at least one of its items passes the test for a single number.
 */
#include "DBPanel.h"

#include "DB.h"
#include "DBTransaction.h"
#include "MyDebug.h"
#include "TextColumns.h"

namespace
{

const QString File = QStringLiteral("../DB/panel.db");

// Labels of the panels and grids fit six display columns.
const int NameColumns = 6;
const int GridPageSize = 10; // two rows of five

// Names no columns, so the values bind by table order; panelRow must follow any change to the
// table's columns.
const QString InsertPanel = QStringLiteral("INSERT INTO panel VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// The eight column values of one button, in table order.
QVariantList panelRow(
    const QString& code, int kubun, const QString& name, int needMastercard, const QString& caption)
{
    // Text that is not a number is stored as button "0000".
    bool ok = false;
    int number = code.toInt(&ok);
    if (!ok)
        number = 0;
    // The zero padding gives each digit its fixed place: "105" becomes "0105", which splits into
    // screen 0, page 1, position 5. Beyond four digits the whole number is kept as the code, but
    // only its first four digits are split.
    const QString normal = QString::asprintf("%04d", number);
    return {normal, normal.mid(0, 1).toInt(), normal.mid(1, 1).toInt(), normal.mid(2, 2).toInt(),
        kubun, name, needMastercard, caption};
}

DBPanel::PanelItem fixedItem(const char* code, int pos, int kubun, const QString& name)
{
    // The code is not split here, so the caller must pass a position that agrees with its last two
    // digits. touch_caption keeps its default.
    DBPanel::PanelItem item;
    item.button_code = QLatin1String(code);
    item.gamen_code = 0;
    item.page_code = 0;
    item.pos_code = pos;
    item.kubun = kubun;
    item.name = name;
    item.need_mastercard = false;
    item.need_mastercard_copy = false;
    return item;
}

} // namespace

DBPanel::DBPanel(QObject* parent)
    : QObject(parent)
{
}

DBPanel::~DBPanel() = default;

bool DBPanel::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c, QString* d)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, d);
}

bool DBPanel::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBPanel::selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

QString DBPanel::toButtonCode(int gamen, int page, int pos)
{
    // Gives the same form as the stored codes, for example screen 3, page 1, position 5 as "3105".
    // Only the position is padded, so screen and page must be single digits.
    return QString::number(gamen) + QString::number(page) + QString::asprintf("%02d", pos);
}

bool DBPanel::setPanel(
    QString code, int kubun, QString name, int needMastercard, QString touchCaption)
{
    // Adds a row without removing an earlier one for the same code.
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(
        File, InsertPanel, panelRow(code, kubun, name, needMastercard, touchCaption), &unused);
}

bool DBPanel::deleteAllPanel()
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM panel"), {}, &unused);
}

bool DBPanel::replaceAllPanel(const QList<PanelButton>& buttons)
{
    // The delete comes first in the same statement list as the inserts. An empty button list
    // therefore just empties the table.
    QList<DBStatement> statements{{QStringLiteral("DELETE FROM panel"), {}}};
    for (const PanelButton& b : buttons)
        statements.append(
            {InsertPanel, panelRow(b.code, b.kubun, b.name, b.needMastercard, b.touchCaption)});
    return DBTransaction::run(File, statements);
}

bool DBPanel::getPanel(GamenCode gamen, QMap<QString, PanelItem>* panel, bool cutName)
{
    // Any other screen gets the fixed buttons, for which cutName has no effect.
    if (gamen == Gamen0 || gamen == Gamen1)
        return getPanelGamen12(gamen, panel, cutName);
    return getPanelGamen3(panel);
}

bool DBPanel::getPanelGamen12(GamenCode gamen, QMap<QString, PanelItem>* panel, bool cutName)
{
    QList<QStringList> rows;
    if (!selectQuery(QStringLiteral("SELECT button_code, gamen_code, page_code, pos_code, kubun, "
                                    "name, need_mastercard, touch_caption FROM panel "
                                    "WHERE gamen_code = ? ORDER BY rowid"),
            {int(gamen)}, &rows))
        return false;
    // Entries are added to the map without clearing it. If two rows share a code, the one with the
    // higher rowid replaces the other.
    for (const QStringList& r : rows) {
        PanelItem item;
        item.button_code = r.value(0);
        item.gamen_code = DB::toInt(r.value(1));
        item.page_code = DB::toInt(r.value(2));
        item.pos_code = DB::toInt(r.value(3));
        item.kubun = DB::toInt(r.value(4));
        item.name = cutName ? TextColumns::left(r.value(5), NameColumns) : r.value(5);
        item.need_mastercard = DB::toInt(r.value(6)) == 1;
        item.need_mastercard_copy = item.need_mastercard;
        item.touch_caption = r.value(7);
        if (panel)
            panel->insert(item.button_code, item);
    }
    return true;
}

bool DBPanel::getPanelGamen3(QMap<QString, PanelItem>* panel)
{
    // Built once, on the first call. Each label is three full-width characters, so it already
    // fills the six columns and needs no cutting.
    static const QList<PanelItem> fixed = {
        fixedItem("0000", 0, 1, QStringLiteral("出　勤")),
        fixedItem("0001", 1, 103, QStringLiteral("外　出")),
        fixedItem("0005", 5, 102, QStringLiteral("退　勤")),
        fixedItem("0006", 6, 4, QStringLiteral("再　入")),
    };
    if (panel)
        for (const PanelItem& item : fixed)
            panel->insert(item.button_code, item);
    return true;
}

template <typename Item> bool DBPanel::getGrid(GamenCode gamen, QList<Item>* list)
{
    // Places each button at list index page * 10 + position, with default-constructed items in the
    // gaps. This holds when the list arrives empty and positions are distinct and from 0 to 9.
    // Ordering by button_code yields pages and positions in ascending order, which the single
    // forward pass needs. After the last button nothing is padded, so the final page may be short.
    QList<QStringList> rows;
    if (!selectQuery(QStringLiteral("SELECT page_code, pos_code, kubun, name, need_mastercard "
                                    "FROM panel WHERE gamen_code = ? ORDER BY button_code"),
            {int(gamen)}, &rows))
        return false;
    QList<Item> scratch;
    QList<Item>& out = list ? *list : scratch;
    // page and slot name the next free place. Example: after page 0, position 3, slot is 4; a
    // button at page 1, position 2 first adds six blanks to finish page 0, then two more, and
    // lands at index 12.
    int page = 0;
    int slot = 0;
    for (const QStringList& r : rows) {
        const int p = DB::toInt(r.value(0));
        const int n = DB::toInt(r.value(1));
        Item entry;
        entry.kubun = QString::number(DB::toInt(r.value(2)));
        entry.name = TextColumns::left(r.value(3), NameColumns);
        entry.need_mastercard = DB::toInt(r.value(4)) > 0;

        // Pad the rest of the current page, and every page without a button,
        // to a full page.
        while (page < p) {
            if (slot >= GridPageSize) {
                ++page;
                slot = 0;
            } else {
                out.append(Item());
                ++slot;
            }
        }
        while (slot < n) {
            out.append(Item());
            ++slot;
        }
        out.append(entry);
        DBG_LOG << "page:" << page << p;
        DBG_LOG << "pos :" << slot << n;
        ++slot;
        // Moving on at once after the tenth item keeps slot below the page size when the next row
        // is read.
        if (slot == GridPageSize) {
            ++page;
            slot = 0;
        }
    }
    return true;
}

bool DBPanel::getJiyuus(QList<JiyuuItem>* list)
{
    return getGrid(GamenJiyuu, list);
}

bool DBPanel::getKinkus(QList<KinkuItem>* list)
{
    return getGrid(GamenKinku, list);
}

bool DBPanel::existsJiyuu()
{
    // The value read is not used; the answer is what execQuery returns, so it depends on that
    // being false when no row matches.
    int one = 0;
    return execQuery(QStringLiteral("SELECT 1 FROM panel WHERE gamen_code = ? LIMIT 1"),
        {int(GamenJiyuu)}, &one);
}

bool DBPanel::existsKinku()
{
    int one = 0;
    return execQuery(QStringLiteral("SELECT 1 FROM panel WHERE gamen_code = ? LIMIT 1"),
        {int(GamenKinku)}, &one);
}

bool DBPanel::getJikanKomoku(QString code, int* kubun, QString* name, int* needMastercard)
{
    // The size is checked before row.at, which must not be called past the end. On false the
    // outputs stay untouched. The code is compared as given, so it needs the stored four-digit
    // form: "105" does not find "0105".
    QList<QVariant> row;
    if (!DB::getInstance()->execQueryBase(File,
            QStringLiteral("SELECT kubun, name, need_mastercard FROM panel "
                           "WHERE button_code = ? ORDER BY rowid LIMIT 1"),
            {code}, &row)
        || row.size() < 3)
        return false;
    if (kubun)
        *kubun = DB::toInt(row.at(0));
    if (name)
        *name = row.at(1).toString();
    if (needMastercard)
        *needMastercard = DB::toInt(row.at(2));
    return true;
}

bool DBPanel::getCodeByBentoParam(GamenCode gamen, int page, int kubun, QString* code, int* pos)
{
    // An execQuery overload fills outputs of one type only, so the position is read as text and
    // converted afterwards.
    QString foundCode, foundPos;
    if (!execQuery(QStringLiteral("SELECT button_code, pos_code FROM panel WHERE page_code = ? "
                                  "AND kubun = ? AND gamen_code = ? ORDER BY rowid LIMIT 1"),
            {page, kubun, int(gamen)}, &foundCode, &foundPos))
        return false;
    if (code)
        *code = foundCode;
    if (pos)
        *pos = DB::toInt(foundPos);
    return true;
}

bool DBPanel::getNameByKinkuCode(int kubun, QString* name)
{
    // Searches the buttons of all screens; among several with this kubun the lowest rowid supplies
    // the name.
    return execQuery(
        QStringLiteral("SELECT name FROM panel WHERE kubun = ? ORDER BY rowid LIMIT 1"), {kubun},
        name);
}

int DBPanel::getPanelCount()
{
    // A result of 0 means either an empty table or a failed query.
    int count = 0;
    return execQuery(QStringLiteral("SELECT count(*) FROM panel"), {}, &count) ? count : 0;
}

bool DBPanel::isShukinKubun(int kubun)
{
    return kubun == 1 || kubun == 11 || kubun == 302 || (kubun >= 4000 && kubun <= 4999);
}

bool DBPanel::isTaikinKubun(int kubun)
{
    return kubun == 102 || kubun == 112 || kubun == 114 || kubun == 303
        || (kubun >= 7000 && kubun <= 7999);
}

bool DBPanel::isJiyuuKubun(int kubun)
{
    // The range starts at 2001, so 2000 is outside it.
    return kubun >= 2001 && kubun <= 2999;
}

bool DBPanel::isJiyuuKubunExcept(int kubun)
{
    return !isJiyuuKubun(kubun);
}

bool DBPanel::isBentoKubun(int kubun)
{
    return kubun >= 500 && kubun <= 599;
}

bool DBPanel::isPageMoveKubun(int kubun)
{
    return kubun == 601 || kubun == 602;
}

bool DBPanel::anyOf(const QList<PanelItem>& items, bool (*predicate)(int))
{
    // Stops at the first match, so later items are not logged. An empty list gives false.
    for (const PanelItem& item : items) {
        DBG_LOG << "選択済:" << item.kubun;
        if (predicate(item.kubun))
            return true;
    }
    return false;
}

bool DBPanel::isShukinKubun(QList<PanelItem> items)
{
    // The cast selects the overload for a single number; the bare name would also fit the list
    // version.
    return anyOf(items, static_cast<bool (*)(int)>(&DBPanel::isShukinKubun));
}

bool DBPanel::isTaikinKubun(QList<PanelItem> items)
{
    return anyOf(items, static_cast<bool (*)(int)>(&DBPanel::isTaikinKubun));
}

bool DBPanel::isJiyuuKubun(QList<PanelItem> items)
{
    return anyOf(items, static_cast<bool (*)(int)>(&DBPanel::isJiyuuKubun));
}

bool DBPanel::isJiyuuKubunExcept(QList<PanelItem> items)
{
    // True when at least one item lies outside the range, which is not the opposite of
    // isJiyuuKubun for the same list: items 2001 and 1 make both true, and an empty list makes
    // both false.
    return anyOf(items, static_cast<bool (*)(int)>(&DBPanel::isJiyuuKubunExcept));
}

bool DBPanel::isBentoKubun(QList<PanelItem> items)
{
    return anyOf(items, static_cast<bool (*)(int)>(&DBPanel::isBentoKubun));
}
