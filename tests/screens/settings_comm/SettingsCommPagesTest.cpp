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
    const QList<int> built = {36, 37, 38, 39, 40, 41, 42};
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

TEST(SettingsCommPages, EachEditorOpensOnlyForTheEntriesItEdits)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerSettingsCommPages();
    // The Wi-Fi and proxy entries have screens of their own, which edit
    // nothing else, and so has the chime schedule; an id no list has names
    // nothing to edit.
    const struct {
        int page;
        const char* id;
    } cases[] = {{37, "10"}, {37, "20"}, {37, ""}, {37, "15"}, {37, "99"}, {37, "Bar00"},
        {38, "00"}, {38, "20"}, {38, ""}, {39, "10"}, {39, "00"}, {39, ""}, {41, "00"}, {41, "08"},
        {41, ""}, {42, "01"}, {42, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.id);
        PageRegistry::PageArgs args;
        args.item = QString::fromLatin1(c.id);
        QObject parent;
        EXPECT_EQ(PageRegistry::create(c.page, &parent, args), nullptr);
    }
}
