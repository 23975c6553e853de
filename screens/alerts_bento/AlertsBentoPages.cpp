#include "AlertsBentoPages.h"

#include "Form2AlertGroup.h"
#include "Form2AlertKojin.h"
#include "Form2Bento.h"
#include "PageRegistry.h"

void registerAlertsBentoPages()
{
    // The clock screen's menu opens all three at the lowest access level.
    PageRegistry::add(8, QStringLiteral("Form2Bento"),
        [](QObject* parent, const PageRegistry::PageArgs&) -> QObject* {
            return new Form2Bento(parent);
        });
    // The employee who identified on the clock screen's popup.
    PageRegistry::add(21, QStringLiteral("Form2AlertKojin"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2AlertKojin(parent, args.a);
        });
    // The group picked on the group choice, "-1" for all employees.
    PageRegistry::add(22, QStringLiteral("Form2AlertGroup"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2AlertGroup(parent, args.b);
        });
}
