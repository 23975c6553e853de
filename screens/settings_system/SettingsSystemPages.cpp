/*
 * Makes the system settings pages known to PageRegistry, each under its page code with a factory
 * that builds it on demand. Pages refer to one another by these codes alone, so no page needs
 * another's class to move there. Two factory templates cover the two kinds of constructor.
 */
#include "SettingsSystemPages.h"

#include "Form4Settei1Shosai.h"
#include "Form4Settei1System1.h"
#include "Form4Settei2Shosai.h"
#include "Form4Settei2System2.h"
#include "Form4Settei2SystemSound.h"
#include "Form4Settei3Bento.h"
#include "Form4Settei3Shosai.h"
#include "Form4Settei4Shosai.h"
#include "Form4Settei4SyokaiInsatsu.h"
#include "Form4Settei5TokeiMenu.h"
#include "Form4Settei8Shosai.h"
#include "Form4Settei8System3.h"
#include "PageRegistry.h"

namespace
{

// The lists take the access level handed on by the move; every level opens
// them (they are the initial settings). The editors take the entry id.
template <class List> PageRegistry::Factory listFactory()
{
    return [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
        return new List(parent, args.mode);
    };
}

template <class Detail> PageRegistry::Factory detailFactory()
{
    // The id in args.item tells the editor which entry to load; the access mode is not passed on.
    return [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
        return new Detail(parent, args.item);
    };
}

} // namespace

void registerSettingsSystemPages()
{
    // The codes must agree with those the pages set themselves: the list at 32 names 33 as its
    // editor and 34 as its next page, and the editor at 45 names 44 as its parent. Page 29 is
    // built with an entry id, like the editors.
    const struct {
        int code;
        const char* screen;
        PageRegistry::Factory factory;
    } pages[] = {
        {25, "Form4Settei1System1", listFactory<Form4Settei1System1>()},
        {26, "Form4Settei1Shosai", detailFactory<Form4Settei1Shosai>()},
        {27, "Form4Settei2System2", listFactory<Form4Settei2System2>()},
        {28, "Form4Settei2Shosai", detailFactory<Form4Settei2Shosai>()},
        {29, "Form4Settei2SystemSound", detailFactory<Form4Settei2SystemSound>()},
        {30, "Form4Settei3Bento", listFactory<Form4Settei3Bento>()},
        {31, "Form4Settei3Shosai", detailFactory<Form4Settei3Shosai>()},
        {32, "Form4Settei4SyokaiInsatsu", listFactory<Form4Settei4SyokaiInsatsu>()},
        {33, "Form4Settei4Shosai", detailFactory<Form4Settei4Shosai>()},
        {34, "Form4Settei5TokeiMenu", listFactory<Form4Settei5TokeiMenu>()},
        {44, "Form4Settei8System3", listFactory<Form4Settei8System3>()},
        {45, "Form4Settei8Shosai", detailFactory<Form4Settei8Shosai>()},
    };
    for (const auto& p : pages)
        PageRegistry::add(p.code, QString::fromLatin1(p.screen), p.factory);
}
