// What the communication settings folder adds to the page switchboard:
// exactly the pages it has built, under the screen names of the
// switchboard's table; the other codes stay "not built" (refused with
// 画面未実装).
#include "SettingsCommPages.h"
#include "PageRegistry.h"

#include <gtest/gtest.h>

TEST(SettingsCommPages, AddExactlyTheBuiltPages)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerSettingsCommPages();
    const QList<int> built = {36, 37};
    QList<int> expected;
    for (int code : PageRegistry::tableCodes())
        if (!built.contains(code))
            expected << code;
    EXPECT_EQ(PageRegistry::notBuilt(), expected);
    for (int code : built) {
        SCOPED_TRACE(code);
        EXPECT_EQ(PageRegistry::screenName(code), PageRegistry::tableScreen(code));
    }
}

TEST(SettingsCommPages, TheEditorOpensOnlyForTheEntriesItEdits)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerSettingsCommPages();
    // The Wi-Fi and proxy entries have screens of their own; an id no list
    // has names nothing to edit. Neither builds an editor.
    for (const char* id : {"10", "20", "", "15", "99", "Bar00"}) {
        SCOPED_TRACE(id);
        PageRegistry::PageArgs args;
        args.item = QString::fromLatin1(id);
        QObject parent;
        EXPECT_EQ(PageRegistry::create(37, &parent, args), nullptr);
    }
}
