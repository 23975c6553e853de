// What the screen folders add to the page switchboard: exactly the pages
// built so far, the rest stay "not built" (refused with 画面未実装).
#include "InquiryPages.h"
#include "PageRegistry.h"
#include "RegistrationPages.h"

#include <gtest/gtest.h>

TEST(ScreenFolders, RegisterExactlyTheirBuiltPages)
{
    for (int code : PageRegistry::tableCodes())
        PageRegistry::remove(code);
    registerInquiryPages();
    registerRegistrationPages();
    // The controller adds its own 23 and 24.
    const QList<int> built = {17};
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
