/*
 * Registers pages 36 to 42, each as a number, a name and a function that builds the screen from
 * the page arguments. The two list pages pass on the mode, and the others pass on the item id. An
 * editor checks its id first and gives nullptr for one it does not edit, so no screen is
 * constructed for a wrong id.
 */
#include "SettingsCommPages.h"

#include "Form4Settei6Proxy.h"
#include "Form4Settei6Shosai.h"
#include "Form4Settei6Tsusin.h"
#include "Form4Settei6Wifi.h"
#include "Form4Settei7ChimeDateNtp.h"
#include "Form4Settei7ChimeTime.h"
#include "Form4Settei7Shosai.h"
#include "PageRegistry.h"

void registerSettingsCommPages()
{
    // Every page opens at the Normal level: the settings top menu offers them to
    // everyone.
    PageRegistry::add(36, QStringLiteral("Form4Settei6Tsusin"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form4Settei6Tsusin(parent, args.mode);
        });
    PageRegistry::add(37, QStringLiteral("Form4Settei6Shosai"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            // The id is checked through a static function, before a screen object exists.
            if (!Form4Settei6Shosai::opens(args.item))
                return nullptr;
            return new Form4Settei6Shosai(parent, args.item);
        });
    // The Wi-Fi and proxy screens edit one entry each.
    PageRegistry::add(38, QStringLiteral("Form4Settei6Wifi"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            // Entry "10" of the communication list, 無線LAN設定, is the one this page edits.
            if (args.item != QLatin1String("10"))
                return nullptr;
            return new Form4Settei6Wifi(parent, args.item);
        });
    PageRegistry::add(39, QStringLiteral("Form4Settei6Proxy"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            // Entry "20" is プロキシ設定 in the same list.
            if (args.item != QLatin1String("20"))
                return nullptr;
            return new Form4Settei6Proxy(parent, args.item);
        });
    // The chime and clock list, its item editor and the schedule editor.
    PageRegistry::add(40, QStringLiteral("Form4Settei7ChimeDateNtp"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form4Settei7ChimeDateNtp(parent, args.mode);
        });
    PageRegistry::add(41, QStringLiteral("Form4Settei7Shosai"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            // opens() refuses "00", which belongs to page 42 below; the two pages share the chime
            // and clock ids without overlap.
            if (!Form4Settei7Shosai::opens(args.item))
                return nullptr;
            return new Form4Settei7Shosai(parent, args.item);
        });
    PageRegistry::add(42, QStringLiteral("Form4Settei7ChimeTime"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            // The schedule has a single entry, so one fixed id is enough here where page 41 asks
            // opens().
            if (args.item != QLatin1String("00"))
                return nullptr;
            return new Form4Settei7ChimeTime(parent, args.item);
        });
}
