/*
 * Answers which screen a page code stands for and creates it. A fixed table gives each known code
 * its move and screen name, while a separate map holds the factories registered at run time. The
 * table decides which codes may be registered, and create depends on the map alone, so a code can
 * be known and still have nothing to open. notBuilt lists that difference.
 */
#include "PageRegistry.h"

#include <QMap>

namespace
{

// One known page. The rows are constant and live as long as the program, so pointers to them stay
// valid.
struct TableRow {
    // Codes have gaps, 5, 35 and 43 for instance; those have no row and cannot be registered.
    int code;
    PageRegistry::Move move;
    // Descriptive text, not a key: page 6 names two screens in one string. It is read as Latin-1,
    // so it must stay within that set.
    const char* screen;
};

// The switchboard's page codes: the move that opens each and its screen.
const TableRow kTable[] = {
    {1, PageRegistry::MoveToShokai, "Form2Kinmu"},
    {2, PageRegistry::MoveToShokai, "Form2Jisseki"},
    {3, PageRegistry::MoveToShokai, "Form2Dakoku"},
    {4, PageRegistry::MoveToShokai, "Form2Hibetsu1Date"},
    {6, PageRegistry::MoveToShokai, "Form2Hibetsu3Shoukai / Form2Hibetsu3Shoukai2"},
    {7, PageRegistry::MoveToShokai, "Form2Hibetsu1Date"},
    {8, PageRegistry::MovePage, "Form2Bento"},
    {9, PageRegistry::MoveToShokai, "Form2Shift"},
    {10, PageRegistry::MovePage, "Form2CardKakunin"},
    {11, PageRegistry::MovePage, "Form2CenterKakunin"},
    {12, PageRegistry::MovePage, "Form2Tsushin"},
    {13, PageRegistry::MoveToShosai, "Form2TsushinShosai"},
    {14, PageRegistry::MoveToShosai, "Form2TsushinShosai2"},
    {15, PageRegistry::MovePage, "Form2Maintenance"},
    {16, PageRegistry::MovePage, "Form2FirmUpdate"},
    {17, PageRegistry::MoveToShokai, "Form2Group"},
    {18, PageRegistry::MoveToShokai, "Form2CardTouroku"},
    {19, PageRegistry::MoveToShokai, "Form2FingerTouroku"},
    {20, PageRegistry::MoveToShokai, "Form2FingerPractice"},
    {21, PageRegistry::MoveToShokai, "Form2AlertKojin"},
    {22, PageRegistry::MoveToShokai, "Form2AlertGroup"},
    {23, PageRegistry::MoveToAlert, "Form3PopMenu"},
    {24, PageRegistry::MoveToMenu, "Form3SetteiMenu"},
    {25, PageRegistry::MoveToMenu, "Form4Settei1System1"},
    {26, PageRegistry::MoveToShosai, "Form4Settei1Shosai"},
    {27, PageRegistry::MoveToMenu, "Form4Settei2System2"},
    {28, PageRegistry::MoveToShosai, "Form4Settei2Shosai"},
    {29, PageRegistry::MoveToShosai, "Form4Settei2SystemSound"},
    {30, PageRegistry::MoveToMenu, "Form4Settei3Bento"},
    {31, PageRegistry::MoveToShosai, "Form4Settei3Shosai"},
    {32, PageRegistry::MoveToMenu, "Form4Settei4SyokaiInsatsu"},
    {33, PageRegistry::MoveToShosai, "Form4Settei4Shosai"},
    {34, PageRegistry::MoveToMenu, "Form4Settei5TokeiMenu"},
    {36, PageRegistry::MoveToMenu, "Form4Settei6Tsusin"},
    {37, PageRegistry::MoveToShosai, "Form4Settei6Shosai"},
    {38, PageRegistry::MoveToShosai, "Form4Settei6Wifi"},
    {39, PageRegistry::MoveToShosai, "Form4Settei6Proxy"},
    {40, PageRegistry::MoveToMenu, "Form4Settei7ChimeDateNtp"},
    {41, PageRegistry::MoveToShosai, "Form4Settei7Shosai"},
    {42, PageRegistry::MoveToShosai, "Form4Settei7ChimeTime"},
    {44, PageRegistry::MoveToMenu, "Form4Settei8System3"},
    {45, PageRegistry::MoveToShosai, "Form4Settei8Shosai"},
    {46, PageRegistry::MoveToMenu, "Form5Kanri1Master"},
    {47, PageRegistry::MoveToShosai, "Form5Kanri1Shosai"},
    {48, PageRegistry::MoveToShosai, "Form5Kanri1MasterToroku"},
    {49, PageRegistry::MoveToMenu, "Form5Kanri2Jiki"},
    {50, PageRegistry::MoveToMenu, "Form5Kanri3Other"},
    {51, PageRegistry::MoveToShosai, "Form5Kanri3Shosai"},
    {52, PageRegistry::MoveToMenu, "Form5Kanri4Jikoshindan"},
    {53, PageRegistry::MoveToShosai, "Form5Kanri4Shosai"},
    {57, PageRegistry::MoveToMenu, "Form6Mainte1SystemInfo"},
    {58, PageRegistry::MoveToMenu, "Form6Mainte2TouchPanel"},
    {59, PageRegistry::MoveToMenu, "Form6Mainte3Initialize"},
    {60, PageRegistry::MoveToMenu, "Form6Mainte4DemoMenu"},
    {61, PageRegistry::MoveToShosai, "Form6Mainte4DemoShosai"},
    {62, PageRegistry::MoveToMenu, "Form6Mainte5SystemSettei"},
    {63, PageRegistry::MoveToShosai, "Form6Mainte5Shosai"},
};

// Gives null for a code outside the table, which callers must test before use. If a code stood in
// two rows, the first would win.
const TableRow* rowOf(int code)
{
    for (const TableRow& r : kTable)
        if (r.code == code)
            return &r;
    return nullptr;
}

// What a registration supplies. The name comes from the caller and is not compared with the
// table's screen text.
struct Entry {
    QString name;
    PageRegistry::Factory factory;
};

// Main thread only, like every move.
QMap<int, Entry>& entries()
{
    // Built on first use, so a registration made during static initialisation of another source
    // file already finds a working map.
    static QMap<int, Entry> map;
    return map;
}

} // namespace

bool PageRegistry::add(int pageCode, const QString& screenName, Factory factory)
{
    // Refuses a code without a row and an empty factory, so an entry in the map can be called
    // without another check.
    if (!rowOf(pageCode) || !factory)
        return false;
    // Registering a code again replaces the earlier name and factory, and the result is still
    // true.
    entries().insert(pageCode, Entry{screenName, std::move(factory)});
    return true;
}

void PageRegistry::remove(int pageCode)
{
    // Removing a code that is not registered does nothing. The table row stays, so the code can be
    // added again.
    entries().remove(pageCode);
}

bool PageRegistry::has(int pageCode)
{
    return entries().contains(pageCode);
}

QObject* PageRegistry::create(int pageCode, QObject* parent, const PageArgs& args)
{
    const auto it = entries().constFind(pageCode);
    // Null means that no factory is registered, even if the table knows the code; callers have to
    // handle it.
    if (it == entries().constEnd())
        return nullptr;
    // A copy: a factory that registers or removes pages does not pull the
    // function from under itself.
    const Factory factory = it->factory;
    return factory(parent, args);
}

QString PageRegistry::screenName(int pageCode)
{
    // An unregistered code gives an empty name, as value() returns a default entry. tableScreen
    // still answers for it from the table.
    return entries().value(pageCode).name;
}

QList<int> PageRegistry::tableCodes()
{
    // Codes come in table order, which is ascending as the rows stand.
    QList<int> out;
    for (const TableRow& r : kTable)
        out << r.code;
    return out;
}

QString PageRegistry::tableScreen(int pageCode)
{
    const TableRow* r = rowOf(pageCode);
    return r ? QString::fromLatin1(r->screen) : QString();
}

PageRegistry::Move PageRegistry::tableMove(int pageCode)
{
    const TableRow* r = rowOf(pageCode);
    // NoMove marks a code outside the table, so callers need no separate check that it exists.
    return r ? r->move : NoMove;
}

QList<int> PageRegistry::notBuilt()
{
    // With only pages 1 and 2 registered, the list starts 3, 4, 6. The result is worked out on
    // each call and follows later additions and removals.
    QList<int> out;
    for (const TableRow& r : kTable)
        if (!has(r.code))
            out << r.code;
    return out;
}

// Gives the page that follows the group choice. The clock's menu opens page 17 with "AlertGroup",
// for example, and that key leads to page 22. Keys must match exactly, including case. An unknown
// key gives 0, which has no row in the table and so can never be a registered page.
int PageRegistry::groupTargetPage(const QString& key)
{
    if (key == QLatin1String("CardReg"))
        return 18;
    if (key == QLatin1String("FingerReg"))
        return 19;
    if (key == QLatin1String("NitibetuKinmu"))
        return 6;
    if (key == QLatin1String("AlertGroup"))
        return 22;
    return 0;
}
