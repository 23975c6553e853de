#include "AlertsBentoPages.h"

#include "Form2Bento.h"
#include "PageRegistry.h"

void registerAlertsBentoPages()
{
    // The clock screen's menu opens it at the lowest access level.
    PageRegistry::add(8, QStringLiteral("Form2Bento"),
        [](QObject* parent, const PageRegistry::PageArgs&) -> QObject* {
            return new Form2Bento(parent);
        });
}
