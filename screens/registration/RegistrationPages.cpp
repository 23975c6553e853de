/*
 * Fills the page registry with one factory per page number, each building its screen from the
 * arguments of the move. Pages 17 to 20 are built unconditionally. Pages 46 to 51 first pass
 * through administrator() and give nullptr instead of a screen when the level is too low. Nothing
 * is constructed while registering: the lambdas run later, so arguments and levels are those of
 * the moment a page is opened.
 */
#include "RegistrationPages.h"

#include "Form2CardTouroku.h"
#include "Form2FingerPractice.h"
#include "Form2FingerTouroku.h"
#include "Form2Group.h"
#include "Form5Kanri1Master.h"
#include "Form5Kanri1MasterToroku.h"
#include "Form5Kanri1Shosai.h"
#include "Form5Kanri2Jiki.h"
#include "Form5Kanri3Other.h"
#include "Form5Kanri3Shosai.h"
#include "MyDebug.h"
#include "PageRegistry.h"

namespace
{

// The administrator pages open at the Master level or above: the list pages
// by the level the move hands on, the detail pages by the level of the list
// that opened them.
bool administrator(int page, MenuModes::MenuMode mode)
{
    // Compares by rank, so the enumerators of MenuMode must stay ordered from lower to higher
    // rights.
    if (mode >= MenuModes::Master)
        return true;
    // The page number serves this log line alone and has no part in the decision.
    ERR_LOG << "権限不足:" << page << int(mode);
    return false;
}

} // namespace

void registerRegistrationPages()
{
    // The registration lists go back to the group choice by this same number, 17, in their
    // moveToBack, so the two must change together.
    PageRegistry::add(17, QStringLiteral("Form2Group"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2Group(parent, args.a, args.b);
        });
    PageRegistry::add(18, QStringLiteral("Form2CardTouroku"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2CardTouroku(parent, args.b);
        });
    PageRegistry::add(19, QStringLiteral("Form2FingerTouroku"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2FingerTouroku(parent, args.b);
        });
    PageRegistry::add(20, QStringLiteral("Form2FingerPractice"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2FingerPractice(parent, args.b);
        });
    // The number stands twice in each administrator page, as the registry key and as the number
    // logged on a refusal; keep both equal.
    PageRegistry::add(46, QStringLiteral("Form5Kanri1Master"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(46, args.mode) ? new Form5Kanri1Master(parent, args.mode) : nullptr;
        });
    // A detail page receives an item and no mode, so its level is read from the static
    // StaticMenuMode when the page is opened, not when it is registered.
    PageRegistry::add(47, QStringLiteral("Form5Kanri1Shosai"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(47, Form4Settei0MenuBase::StaticMenuMode)
                ? new Form5Kanri1Shosai(parent, args.item)
                : nullptr;
        });
    PageRegistry::add(48, QStringLiteral("Form5Kanri1MasterToroku"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(48, Form4Settei0MenuBase::StaticMenuMode)
                ? new Form5Kanri1MasterToroku(parent, args.item)
                : nullptr;
        });
    PageRegistry::add(49, QStringLiteral("Form5Kanri2Jiki"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(49, args.mode) ? new Form5Kanri2Jiki(parent, args.mode) : nullptr;
        });
    PageRegistry::add(50, QStringLiteral("Form5Kanri3Other"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(50, args.mode) ? new Form5Kanri3Other(parent, args.mode) : nullptr;
        });
    PageRegistry::add(51, QStringLiteral("Form5Kanri3Shosai"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return administrator(51, Form4Settei0MenuBase::StaticMenuMode)
                ? new Form5Kanri3Shosai(parent, args.item)
                : nullptr;
        });
}
