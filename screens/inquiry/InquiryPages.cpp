/*
 * Gives the page switchboard a number, a name and a factory lambda for each records inquiry
 * screen. No screen is built here: a factory creates its screen on the heap when it is called,
 * with the parent and page arguments it receives.
 */
#include "InquiryPages.h"

#include "Form2Dakoku.h"
#include "Form2Hibetsu1Date.h"
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Hibetsu3Shoukai2.h"
#include "Form2Jisseki.h"
#include "Form2Kinmu.h"
#include "Form2Shift.h"
#include "PageRegistry.h"
#include "XSystem.h"

void registerInquiryPages()
{
    using Args = PageRegistry::PageArgs;
    // Only args.a is handed on here; page 6 needs args.b as well.
    PageRegistry::add(1, QStringLiteral("Form2Kinmu"),
        [](QObject* parent, const Args& args) -> QObject* { return new Form2Kinmu(parent, args.a); });
    PageRegistry::add(2, QStringLiteral("Form2Jisseki"),
        [](QObject* parent, const Args& args) -> QObject* { return new Form2Jisseki(parent, args.a); });
    PageRegistry::add(3, QStringLiteral("Form2Dakoku"),
        [](QObject* parent, const Args& args) -> QObject* { return new Form2Dakoku(parent, args.a); });
    // The calendar opens from the clock screen (4) and from the pop-up menu (7).
    const auto calendar = [](QObject* parent, const Args&) -> QObject* {
        return new Form2Hibetsu1Date(parent);
    };
    // Pages 4 and 7 share one factory that ignores its arguments, so both open the same screen in
    // the same state.
    PageRegistry::add(4, QStringLiteral("Form2Hibetsu1Date"), calendar);
    PageRegistry::add(7, QStringLiteral("Form2Hibetsu1Date"), calendar);
    // The mode is tested inside the factory, so it is the mode at the time of the call that
    // decides, not the one at registration.
    PageRegistry::add(6, QStringLiteral("Form2Hibetsu3Shoukai / Form2Hibetsu3Shoukai2"),
        [](QObject* parent, const Args& args) -> QObject* {
            // The Velto service keeps no corrections: its daily page lists the stamps.
            if (XSystem::mode() == XSystem::Velto)
                return new Form2Hibetsu3Shoukai2(parent, args.a, args.b);
            return new Form2Hibetsu3Shoukai(parent, args.a, args.b);
        });
    PageRegistry::add(9, QStringLiteral("Form2Shift"),
        [](QObject* parent, const Args& args) -> QObject* { return new Form2Shift(parent, args.a); });
}
