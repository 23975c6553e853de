#include "SettingsCommPages.h"

#include "Form4Settei6Shosai.h"
#include "Form4Settei6Tsusin.h"
#include "PageRegistry.h"

void registerSettingsCommPages()
{
    // Both open at the Normal level: the settings top menu offers them to
    // everyone.
    PageRegistry::add(36, QStringLiteral("Form4Settei6Tsusin"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            return new Form4Settei6Tsusin(parent, args.mode);
        });
    PageRegistry::add(37, QStringLiteral("Form4Settei6Shosai"),
        [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
            if (!Form4Settei6Shosai::opens(args.item))
                return nullptr;
            return new Form4Settei6Shosai(parent, args.item);
        });
}
