// Which buttons each registration box answers with.
#include "RegistrationBox.h"

#include <gtest/gtest.h>

TEST(RegistrationBox, EachBoxTakesItsOwnButtonsOnly)
{
    using B = RegistrationBox;
    // Seven of the nine ids are taken by at least one box. "1" and "Back" are in no list, so every
    // box must refuse them.
    const char* const ids[] = {"Pop_No", "Pop_C_Yes", "Pop_C_Del", "Pop_Yes", "Pop_Info", "Pop_Del",
        "Pop_Err", "1", "Back"};
    // An empty list means that the box must refuse all nine ids.
    const struct {
        B::Box box;
        const char* name;
        std::vector<std::string> taken;
    } cases[] = {
        {B::None, "list", {}},
        {B::Ask, "ask", {"Pop_No"}},
        {B::Action, "action", {"Pop_No", "Pop_C_Yes", "Pop_C_Del"}},
        {B::Confirm, "confirm", {"Pop_No", "Pop_Yes"}},
        {B::Caution, "caution", {"Pop_Info"}},
        {B::ConfirmDelete, "delete", {"Pop_No", "Pop_Del"}},
        {B::Error, "error", {"Pop_Err"}},
        {B::Waiting, "waiting", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* id : ids) {
            const bool expected
                = std::find(c.taken.begin(), c.taken.end(), std::string(id)) != c.taken.end();
            // Comparing with `expected` checks both directions: a missing button fails, and so
            // does an extra one, over 8 boxes times 9 ids, 72 checks.
            EXPECT_EQ(RegistrationBox::takes(c.box, QString::fromLatin1(id)), expected) << id;
        }
    }
}
