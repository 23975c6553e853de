/*
 * Ties page codes to factories that build the screens on demand. Three templates cover the usual
 * cases: no level check, a check against the level passed with the move, and a check against the
 * level the last list left in StaticMenuMode. A factory that refuses returns null before any page
 * is constructed, so a refused move leaves no object behind and the stored level untouched.
 */
#include "MaintenancePages.h"

#include "Form2CardKakunin.h"
#include "Form2CenterKakunin.h"
#include "Form2FirmUpdate.h"
#include "Form2Maintenance.h"
#include "Form2Tsushin.h"
#include "Form2TsushinShosai.h"
#include "Form2TsushinShosai2.h"
#include "Form4Settei0MenuBase.h"
#include "Form5Kanri4Jikoshindan.h"
#include "Form5Kanri4Shosai.h"
#include "Form6Mainte1SystemInfo.h"
#include "Form6Mainte2TouchPanel.h"
#include "Form6Mainte3Initialize.h"
#include "Form6Mainte4DemoMenu.h"
#include "Form6Mainte4DemoShosai.h"
#include "Form6Mainte5Shosai.h"
#include "Form6Mainte5SystemSettei.h"
#include "PageRegistry.h"

namespace
{

// The screens the pop-up menu opens take no access level of their own: the
// menu itself decides who reaches them.
template <class Screen> PageRegistry::Factory pageFactory()
{
    // The arguments are dropped, so a screen that needs the selected item cannot use this
    // template.
    return [](QObject* parent, const PageRegistry::PageArgs&) -> QObject* {
        return new Screen(parent);
    };
}

// A list page opens at its access level or above, from the move's level.
template <class Screen> PageRegistry::Factory listFactory(MenuModes::MenuMode level)
{
    // The level is captured by value because the lambda is called long after listFactory() has
    // returned.
    return [level](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
        // An equal level passes: Maintenance mode opens page 58, which is registered at
        // Maintenance. The comparison relies on the enumerators of MenuMode being ordered from
        // lower to higher access.
        if (args.mode < level)
            return nullptr;
        return new Screen(parent, args.mode);
    };
}

// A detail page carries no level of its own: it has the level of the list
// that opened it, the one constructed last.
template <class Screen> PageRegistry::Factory detailFactory(MenuModes::MenuMode level)
{
    return [level](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
        // StaticMenuMode is read when the page is opened, not when it is registered, so the check
        // follows the list the user came from. The move's own args.mode plays no part here.
        if (Form4Settei0MenuBase::StaticMenuMode < level)
            return nullptr;
        return new Screen(parent, args.item);
    };
}

} // namespace

void registerMaintenancePages()
{
    // A new page needs one row here. The template chosen must fit the screen's constructor: parent
    // alone, parent with mode, or parent with item; a mismatch does not compile.
    const struct {
        int code;
        const char* screen;
        PageRegistry::Factory factory;
    } pages[] = {
        {10, "Form2CardKakunin", pageFactory<Form2CardKakunin>()},
        {11, "Form2CenterKakunin", pageFactory<Form2CenterKakunin>()},
        {12, "Form2Tsushin", pageFactory<Form2Tsushin>()},
        {13, "Form2TsushinShosai",
            [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
                // Written out because pageFactory() would lose the item; like the other
                // communication screens, this one has no level check.
                return new Form2TsushinShosai(parent, args.item);
            }},
        {14, "Form2TsushinShosai2",
            [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
                return new Form2TsushinShosai2(parent, args.item);
            }},
        {15, "Form2Maintenance", pageFactory<Form2Maintenance>()},
        {16, "Form2FirmUpdate", pageFactory<Form2FirmUpdate>()},
        {52, "Form5Kanri4Jikoshindan", listFactory<Form5Kanri4Jikoshindan>(MenuModes::Master)},
        {53, "Form5Kanri4Shosai", detailFactory<Form5Kanri4Shosai>(MenuModes::Master)},
        {57, "Form6Mainte1SystemInfo", listFactory<Form6Mainte1SystemInfo>(MenuModes::Maintenance)},
        {58, "Form6Mainte2TouchPanel", listFactory<Form6Mainte2TouchPanel>(MenuModes::Maintenance)},
        {59, "Form6Mainte3Initialize", listFactory<Form6Mainte3Initialize>(MenuModes::Maintenance)},
        {60, "Form6Mainte4DemoMenu", listFactory<Form6Mainte4DemoMenu>(MenuModes::Maintenance)},
        {61, "Form6Mainte4DemoShosai",
            detailFactory<Form6Mainte4DemoShosai>(MenuModes::Maintenance)},
        {62, "Form6Mainte5SystemSettei",
            listFactory<Form6Mainte5SystemSettei>(MenuModes::Maintenance)},
        {63, "Form6Mainte5Shosai", detailFactory<Form6Mainte5Shosai>(MenuModes::Maintenance)},
    };
    // The table is local and gone after this loop, so the registry is handed each code, name and
    // factory here. fromLatin1() suffices because the screen names are plain ASCII.
    for (const auto& p : pages)
        PageRegistry::add(p.code, QString::fromLatin1(p.screen), p.factory);
}
