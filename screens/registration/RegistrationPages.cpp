#include "RegistrationPages.h"

#include "Form2CardTouroku.h"
#include "Form2FingerPractice.h"
#include "Form2FingerTouroku.h"
#include "Form2Group.h"
#include "PageRegistry.h"

void registerRegistrationPages()
{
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
}
