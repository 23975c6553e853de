#include "RegistrationPages.h"

#include "Form2Group.h"
#include "PageRegistry.h"

void registerRegistrationPages()
{
    PageRegistry::add(17, QStringLiteral("Form2Group"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form2Group(parent, args.a, args.b);
        });
}
