#include "SettingsSystemPages.h"

#include "Form4Settei1Shosai.h"
#include "Form4Settei1System1.h"
#include "Form4Settei2Shosai.h"
#include "Form4Settei2System2.h"
#include "Form4Settei2SystemSound.h"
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
    return [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
        return new Detail(parent, args.item);
    };
}

} // namespace

void registerSettingsSystemPages()
{
    PageRegistry::add(
        25, QStringLiteral("Form4Settei1System1"), listFactory<Form4Settei1System1>());
    PageRegistry::add(
        26, QStringLiteral("Form4Settei1Shosai"), detailFactory<Form4Settei1Shosai>());
    PageRegistry::add(
        27, QStringLiteral("Form4Settei2System2"), listFactory<Form4Settei2System2>());
    PageRegistry::add(
        28, QStringLiteral("Form4Settei2Shosai"), detailFactory<Form4Settei2Shosai>());
    PageRegistry::add(
        29, QStringLiteral("Form4Settei2SystemSound"), detailFactory<Form4Settei2SystemSound>());
    PageRegistry::add(
        44, QStringLiteral("Form4Settei8System3"), listFactory<Form4Settei8System3>());
    PageRegistry::add(
        45, QStringLiteral("Form4Settei8Shosai"), detailFactory<Form4Settei8Shosai>());
}
