// The reader library's UART driver table: seventeen slots in the library's
// order, so that Nfcwatch reaches the same calls through the real library's
// table; the simulated reader fills it the same way.
#include "rcs956.h"
#include "rcs956_sim.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A slot as a plain address, whatever the type of its call.
template <typename F> const void* address(F f)
{
    // Copying the bytes avoids a cast from function pointer to void*, which C++ supports only
    // conditionally. The size check makes sure that the copy fills the whole pointer.
    const void* p = nullptr;
    static_assert(sizeof f == sizeof p, "a slot is one pointer");
    std::memcpy(&p, &f, sizeof p);
    return p;
}

struct Slot {
    const char* name;
    std::size_t offset;
    const void* filled;  // the call the simulated reader puts there; null: empty
};

TEST(DriverTable, SeventeenSlotsInTheLibrarysOrder)
{
    const rcs956_drv_func& t = rcs956_uart_basic_func;
    // A row's index is its expected slot number. The name and the two unsupported slots take their
    // expected value from the table itself, so for them the loop checks only the position; the
    // checks after it look at the name's text and at the first unsupported slot.
    const Slot table[] = {
        {"name", offsetof(rcs956_drv_func, name), t.name},
        {"rcs956_uart_open", offsetof(rcs956_drv_func, open), address(&rcs956_uart_open)},
        {"rcs956_close", offsetof(rcs956_drv_func, close), address(&rcs956_close)},
        {"rcs956_uart_initialize_device", offsetof(rcs956_drv_func, initialize_device),
         address(&rcs956_uart_initialize_device)},
        {"rcs956_ping", offsetof(rcs956_drv_func, ping), address(&rcs956_ping)},
        {"rcs956_reset", offsetof(rcs956_drv_func, reset), address(&rcs956_reset)},
        {"rcs956_execute_command", offsetof(rcs956_drv_func, execute_command),
         address(&rcs956_execute_command)},
        {"rcs956_cancel_command", offsetof(rcs956_drv_func, cancel_command),
         address(&rcs956_cancel_command)},
        {"rcs956_felica_command", offsetof(rcs956_drv_func, felica_command),
         address(&rcs956_felica_command)},
        {"unsupported", offsetof(rcs956_drv_func, unsupported_1), address(t.unsupported_1)},
        {"unsupported", offsetof(rcs956_drv_func, unsupported_2), address(t.unsupported_2)},
        {"rcs956_rf_off", offsetof(rcs956_drv_func, rf_off), address(&rcs956_rf_off)},
        {"rcs956_rf_on", offsetof(rcs956_drv_func, rf_on), address(&rcs956_rf_on)},
        {"rcs956_set_dev_speed", offsetof(rcs956_drv_func, set_dev_speed),
         address(&rcs956_set_dev_speed)},
        {"rcs956_set_speed", offsetof(rcs956_drv_func, set_speed), address(&rcs956_set_speed)},
        {"empty", offsetof(rcs956_drv_func, empty_1), nullptr},
        {"empty", offsetof(rcs956_drv_func, empty_2), nullptr},
    };
    ASSERT_EQ(sizeof table / sizeof table[0], 17u);
    // Rules out padding and an extra slot at the end, which the offsets alone would not show.
    EXPECT_EQ(sizeof(rcs956_drv_func), 17 * sizeof(void*));
    const auto* raw = reinterpret_cast<const unsigned char*>(&t);
    for (std::size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + table[i].name);
        // With eight-byte pointers, slot 3 must start at byte 24. A member inserted or moved
        // shifts the offsets and fails here.
        EXPECT_EQ(table[i].offset, i * sizeof(void*));
        const void* held = nullptr;
        // Read through the offset and not the member, so slots of different function types are
        // compared in one way.
        std::memcpy(&held, raw + table[i].offset, sizeof held);
        EXPECT_EQ(held, table[i].filled);
    }
    EXPECT_STREQ(t.name, "rcs956_uart");
    EXPECT_NE(t.unsupported_1, nullptr);
}

TEST(DriverTable, CallsTheSimulatedReaderDoesNotPlayAnswerUnsupported)
{
    // Zero-initialised and never passed to the open call, so every call below gets a handle that
    // is not open.
    rcs956_dev closed{};
    EXPECT_NE(rcs956_uart_basic_func.unsupported_1(&closed), 0u);
    EXPECT_NE(rcs956_ping(&closed, 100), 0u) << "a handle that is not open";
    uint32_t length = 7;
    // A nonzero result is the refusal. The command and reply pointers are null and only the length
    // has storage.
    EXPECT_NE(rcs956_felica_command(&closed, nullptr, 0, 0, nullptr, &length, 100), 0u);
}

}  // namespace
