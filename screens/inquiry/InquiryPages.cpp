#include "InquiryPages.h"

#include "Form2Hibetsu1Date.h"
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Kinmu.h"
#include "PageRegistry.h"
#include "XSystem.h"

void registerInquiryPages()
{
    using Args = PageRegistry::PageArgs;
    PageRegistry::add(1, QStringLiteral("Form2Kinmu"),
        [](QObject* parent, const Args& args) -> QObject* { return new Form2Kinmu(parent, args.a); });
    // The calendar opens from the clock screen (4) and from the pop-up menu (7).
    const auto calendar = [](QObject* parent, const Args&) -> QObject* {
        return new Form2Hibetsu1Date(parent);
    };
    PageRegistry::add(4, QStringLiteral("Form2Hibetsu1Date"), calendar);
    PageRegistry::add(7, QStringLiteral("Form2Hibetsu1Date"), calendar);
    PageRegistry::add(6, QStringLiteral("Form2Hibetsu3Shoukai / Form2Hibetsu3Shoukai2"),
        [](QObject* parent, const Args& args) -> QObject* {
            // The Velto service keeps no corrections: its daily page is the
            // stamp list, not built here yet.
            if (XSystem::mode() == XSystem::Velto)
                return nullptr;
            return new Form2Hibetsu3Shoukai(parent, args.a, args.b);
        });
}
