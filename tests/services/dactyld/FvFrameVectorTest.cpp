// The sensor command frames as fixed bytes, for both sensor types: what the
// sensor receives is compared with byte vectors written out from the frame
// layout (code, big-endian length, payload), not with another encoder's
// output. Type 0 is the H1EA, type 1 the H1EAX; the capture frame, the
// identification option byte and the option-bit work-around differ.
#include "DactyldTestSupport.h"

#include "FvCipher.h"
#include "FvFrame.h"
#include "FvSensor.h"

#include <functional>

using namespace dactyld_test;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Two upper-case digits a byte with one blank between bytes and none at the end, so the result
// compares directly with the expected texts: {0x1C, 0x00} gives "1C 00", and no bytes give an
// empty string.
std::string hex(const Bytes& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i)
            out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

// version is the text the simulated sensor reports about itself; type is the value
// FvSensor::deviceType() must give once start-up has read that text.
struct SensorType {
    const char* name;
    const char* version;
    int type;
};
const SensorType kH1EA{"H1EA", "H1EA/ver/01/02", FvSensor::TypeH1EA};
const SensorType kH1EAX{"H1EAX", "H1EAX/ver/01/05", FvSensor::TypeH1EAX};

// The simulated sensor of one type and the service's sensor code on it.
struct Bench {
    // options() reads root while sim is being built. This works because members are initialised in
    // the order of their declaration, and root is declared first.
    explicit Bench(const SensorType& t)
        : sim(options(root, t))
        , sensor(fastTimings())
    {
    }
    static FvSensorSim::Options options(const TestRoot& root, const SensorType& t)
    {
        FvSensorSim::Options o;
        o.root = root.root().toStdString();
        o.version = t.version;
        // No control channel: these tests place fingers by calling the simulator directly.
        o.control = false;
        o.fingerWaitMs = 50; // an identification without a finger ends soon
        return o;
    }
    ::testing::AssertionResult start()
    {
        // The simulator must run before fv_init, which opens its port and already exchanges frames
        // with it. A failure comes back as a result with its cause, so callers wrap start() in
        // ASSERT_TRUE.
        if (!sim.start())
            return ::testing::AssertionFailure() << sim.error();
        if (sensor.fv_init(FvSensorSim::portPath(root.root().toStdString())) < 0)
            return ::testing::AssertionFailure() << "fv_init";
        return ::testing::AssertionSuccess();
    }
    // The frames the sensor received while `run` ran (it waits for its replies).
    std::vector<std::string> framesOf(const std::function<void()>& run)
    {
        // The simulator keeps every frame since its start. The count taken here leaves out the
        // start-up frames and those of earlier cases, so only what `run` caused is returned.
        const std::size_t before = sim.frames().size();
        run();
        std::vector<std::string> out;
        const auto all = sim.frames();
        for (std::size_t i = before; i < all.size(); ++i)
            out.push_back(hex(all[i]));
        return out;
    }
    // Collects the reply of a handed command, so the next command can go.
    void collect()
    {
        // What the reply says does not matter here. With no finger placed a capture or
        // identification can end in an error, and the frame tests compare only what was sent.
        std::uint8_t reply[600];
        (void)sensor.waitReply(reply, sizeof reply);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // sensor code goes before the simulator it talks to, and the directory that holds the port
    // goes last.
    TestRoot root;
    LogLines log;
    FvSensorSim sim;
    FvSensor sensor;
};

// The left side is taken by value and extended, so the operands of the caller stay as they are.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so a template
// shifted by a few places does not compare equal. Values wrap at 256: byte 36 is 253 and byte 37
// is 260 - 256 = 4.
Bytes templateBytes()
{
    Bytes t(FvSensor::TemplateSize);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = std::uint8_t(i * 7 + 1);
    return t;
}

TEST(FvFrameVectors, StartUpAsksVersionAndSerialThenLinksWithTheSetUpFrame)
{
    for (const SensorType& t : {kH1EA, kH1EAX}) {
        SCOPED_TRACE(t.name);
        Bench bench(t);
        ASSERT_TRUE(bench.start());
        EXPECT_EQ(bench.sensor.deviceType(), t.type);
        const auto frames = bench.sim.frames();
        // Has to be an ASSERT, because the lines below index the first three frames.
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(hex(frames[0]), "14 00 01 00") << "version text";
        EXPECT_EQ(hex(frames[1]), "14 00 01 01") << "serial text";
        // Three header bytes and the 512 payload bytes that the length 02 00 announces. Only the
        // header is compared, not the payload.
        ASSERT_EQ(frames[2].size(), 515u);
        EXPECT_EQ(hex(Bytes(frames[2].begin(), frames[2].begin() + 3)), "1F 02 00");
        // The sub-template mode: on an H1EAX from version 01/05 on only.
        bool subTemplate = false;
        // The frame is searched for in the whole start-up, so the test does not fix its place in
        // the order.
        for (const Bytes& f : frames)
            subTemplate = subTemplate || hex(f) == "3A 00 01 01";
        EXPECT_EQ(subTemplate, t.type == FvSensor::TypeH1EAX);
    }
}

TEST(FvFrameVectors, CommandFramesOfBothSensorTypes)
{
    // 32769 is 0x8001, which shows that a bank number above 32767 keeps its top bit on the wire:
    // the two banks go out as 00 01 80 01. With the option byte in front the payload is 5 bytes
    // long.
    const int banks[] = {1, 32769};
    // Bank 3 and slot 12 travel in separate frames: the bank select ends in 00 03, and the frame
    // after it carries the slot as 0C.
    const int fvid = FvSensor::to_fvid(3, 12);
    // Each run must leave the line free for the next case, since all cases of one sensor type
    // share a bench. The two lists hold every frame expected from it, in order.
    struct Case {
        const char* name;
        std::function<void(Bench&)> run;
        std::vector<std::string> h1ea;
        std::vector<std::string> h1eax;
    };
    // Arguments do not always go out as given: option -1 asks for the default of the sensor type,
    // and security level 2 is sent as 03.
    const Case cases[] = {
        {"capture for enrolment, default option",
            [](Bench& b) {
                // The H1EA capture frame has no payload at all. The H1EAX carries one option byte,
                // 03 when the caller passes -1.
                b.sensor.fv_enroll(0, -1);
                b.collect();
            },
            {"15 00 00"}, {"15 00 01 03"}},
        {"capture for enrolment, option 5",
            [](Bench& b) {
                // An explicit option replaces the 03 on the H1EAX. On the H1EA it leaves no trace
                // in the frame.
                b.sensor.fv_enroll(0, 5);
                b.collect();
            },
            {"15 00 00"}, {"15 00 01 05"}},
        {"identification over two banks, default option",
            [&](Bench& b) {
                // The default option is 10 on the H1EA and 30 on the H1EAX: the H1EAX frame has
                // the bit 0x20 set in addition.
                b.sensor.fv_identify(2, banks, -1);
                b.collect();
            },
            {"18 00 05 10 00 01 80 01"}, {"18 00 05 30 00 01 80 01"}},
        {"identification with option 04",
            [&](Bench& b) {
                // The bit 0x20 is added to a given option too: 0x04 stays 04 on the H1EA and
                // becomes 0x04 | 0x20 = 24 on the H1EAX.
                b.sensor.fv_identify(2, banks, 0x04);
                b.collect();
            },
            {"18 00 05 04 00 01 80 01"}, {"18 00 05 24 00 01 80 01"}},
        {"identification over no bank",
            [&](Bench& b) {
                // A count of 0 changes the command: code 13 with 01 FF goes out instead of 18 with
                // an empty list, and the banks array does not show in the frame.
                b.sensor.fv_identify(0, banks, -1);
                b.collect();
            },
            {"13 00 02 01 FF"}, {"13 00 02 01 FF"}},
        {"verification, default option",
            [&](Bench& b) {
                // A failed ASSERT in a lambda leaves only the lambda. The frame comparison after
                // it still runs and shows what was sent up to then.
                ASSERT_TRUE(b.sensor.fv_verify(fvid, -1));
                b.collect();
            },
            {"1C 00 02 00 03", "13 00 02 11 0C"}, {"1C 00 02 00 03", "13 00 02 11 0C"}},
        {"delete one template",
            [&](Bench& b) {
                // No template was stored on this bench, so the result is dropped; the case checks
                // only that the bank is selected before the slot is deleted.
                std::uint8_t out[256];
                (void)b.sensor.fv_delete_template(fvid, out);
            },
            {"1C 00 02 00 03", "16 00 01 0C"}, {"1C 00 02 00 03", "16 00 01 0C"}},
        {"delete all templates", [](Bench& b) { (void)b.sensor.fv_clear_templates(); },
            {"16 00 01 FE"}, {"16 00 01 FE"}},
        {"sequential identification step 1",
            [](Bench& b) {
                b.sensor.fv_seq_command(1);
                b.collect();
            },
            {"30 00 02 01 01"}, {"30 00 02 01 01"}},
        {"security level 2", [](Bench& b) { (void)b.sensor.fv_security_level(2); },
            {"20 00 01 03"}, {"20 00 01 03"}},
        {"OK and NG beeps",
            [](Bench& b) {
                b.sensor.fv_beep_ok();
                b.sensor.fv_beep_ng();
            },
            {"10 00 03 02 00 01", "10 00 03 02 00 02"}, {"10 00 03 02 00 01", "10 00 03 02 00 02"}},
        {"red, then both LEDs on, then off",
            [](Bench& b) {
                // The first payload byte picks the LEDs as bits, 01 red and 02 green, so both
                // together are 03. The second is 01 for on and 00 for off, and off is sent for
                // both LEDs at once.
                b.sensor.fv_led_red_on();
                b.sensor.fv_led_orange_on();
                b.sensor.fv_led_off();
            },
            {"11 00 02 01 01", "11 00 02 03 01", "11 00 02 03 00"},
            {"11 00 02 01 01", "11 00 02 03 01", "11 00 02 03 00"}},
        {"green LED flashing",
            [](Bench& b) { b.sensor.fv_led_green_flash(); },
            {"11 00 05 02 03 32 32 02"}, {"11 00 05 02 03 32 32 02"}},
        {"bank select, touch check, PD clear, hardware reset",
            [](Bench& b) {
                std::uint8_t area[8];
                // 0x0102 has two different bytes, so a bank number sent low byte first would show
                // up as 02 01.
                b.sensor.fv_bank_change(0x0102, area);
                b.sensor.fv_touch_chk(area);
                b.sensor.fv_pd_clr(area);
                b.sensor.fv_hw_reset(area);
            },
            {"1C 00 02 01 02", "28 00 01 00", "1B 00 00", "17 00 00"},
            {"1C 00 02 01 02", "28 00 01 00", "1B 00 00", "17 00 00"}},
    };
    for (const SensorType& t : {kH1EA, kH1EAX}) {
        SCOPED_TRACE(t.name);
        Bench bench(t);
        ASSERT_TRUE(bench.start());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Whole lists are compared, so an additional, missing or reordered frame fails as well
            // as a wrong byte.
            EXPECT_EQ(bench.framesOf([&] { c.run(bench); }),
                t.type == FvSensor::TypeH1EA ? c.h1ea : c.h1eax);
        }
    }
}

TEST(FvFrameVectors, TemplateWriteFrameCarriesSlotAndTemplate)
{
    Bench bench(kH1EAX);
    ASSERT_TRUE(bench.start());
    const Bytes tmpl = templateBytes();
    // The call gets a copy, so tmpl stays a reliable reference whatever happens to the buffer
    // handed over.
    Bytes data = tmpl;
    const std::size_t before = bench.sim.frames().size();
    EXPECT_EQ(bench.sensor.fv_send_data(FvSensor::to_fvid(3, 12), data.data()), 0);
    const auto frames = bench.sim.frames();
    // Exactly two frames: the bank select, then the write. The write carries only the slot, so it
    // depends on the bank chosen just before.
    ASSERT_EQ(frames.size(), before + 2);
    EXPECT_EQ(hex(frames[before]), "1C 00 02 00 03");
    const Bytes& write = frames[before + 1];
    // 12, length 02 1D (541), the slot, the 536 template bytes, 4 more.
    ASSERT_EQ(write.size(), 544u);
    EXPECT_EQ(hex(Bytes(write.begin(), write.begin() + 4)), "12 02 1D 0C");
    // The template starts behind the three header bytes and the slot, so bytes 4 to 539 are its
    // 536 bytes. The last four bytes of the frame are not compared.
    EXPECT_EQ(Bytes(write.begin() + 4, write.begin() + 540), Bytes(tmpl.begin(), tmpl.begin() + 536));
}

// After a successful verification the H1EA gets the option-bit work-around
// frame; the H1EAX does not.
TEST(FvFrameVectors, OnlyTheH1EAGetsTheOptionBitWorkAroundAfterAMatch)
{
    for (const SensorType& t : {kH1EA, kH1EAX}) {
        SCOPED_TRACE(t.name);
        Bench bench(t);
        ASSERT_TRUE(bench.start());
        const FvSensorSim::Vein vein = FvSensorSim::veinOf(9);
        Bytes data(vein.begin(), vein.end());
        // Brings the vein to the size of a template; bytes added by resize are zero.
        data.resize(FvSensor::TemplateSize);
        const int fvid = FvSensor::to_fvid(2, 5);
        // Stored before the recording starts, so the bank select and write frames of this step are
        // not among those compared below.
        ASSERT_EQ(bench.sensor.fv_send_data(fvid, data.data()), 0);
        bench.sim.placeFinger(vein);
        // Waiting for the reply and evaluating it both belong inside the recorded stretch: the
        // work-around frame follows the match and would be missed if recording ended after
        // fv_verify.
        const auto frames = bench.framesOf([&] {
            ASSERT_TRUE(bench.sensor.fv_verify(fvid, -1));
            std::uint8_t reply[600];
            const int n = bench.sensor.waitReply(reply, sizeof reply);
            int quality = -1;
            EXPECT_EQ(bench.sensor.fv_verify_result(n, reply, &quality), 0);
        });
        std::vector<std::string> expected{"1C 00 02 00 02", "13 00 02 11 05"};
        if (t.type == FvSensor::TypeH1EA)
            expected.push_back("13 00 02 01 FF");
        EXPECT_EQ(frames, expected);
    }
}

// In encrypted mode a frame is cut into 16-byte pieces, the last padded with
// zeros, and each piece enciphered on its own (no chaining): block i of the
// wire is the cipher of piece i, whatever came before it.
TEST(FvFrameVectors, EncipheredFramesAreTheirPiecesEachEncipheredAlone)
{
    // The expected blocks are computed with the same cipher object, so the test checks how frames
    // are cut and padded, not the cipher itself.
    const std::uint8_t key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
        0x98, 0x76, 0x54, 0x32, 0x10};
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(key));
    // blocks is the frame size divided by 16, rounded up: 3 + 13 = 16 bytes fill one block without
    // a padding block behind it, 3 + 14 = 17 bytes need two.
    const struct {
        const char* name;
        Bytes frame;
        std::size_t blocks;
    } cases[] = {
        {"plain success reply", {0x00, 0x00, 0x00}, 1},
        {"frame of exactly one block", Bytes{0x11, 0x00, 0x0D} + Bytes(13, 0xA5), 1},
        {"one byte past a block", Bytes{0x11, 0x00, 0x0E} + Bytes(14, 0xA5), 2},
        {"template write", Bytes{0x12, 0x02, 0x1D, 0x0C} + templateBytes(), 34},
        {"two equal pieces", Bytes{0x11, 0x00, 0x1D} + Bytes(29, 0x00), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = fvEncodeFrame(c.frame.data(), c.frame.size(), &cipher);
        ASSERT_EQ(wire.size(), 16 * c.blocks);
        for (std::size_t b = 0; b < c.blocks; ++b) {
            // Starting from zeros supplies the padding, since the loop stops at the end of the
            // frame. For the 17-byte frame, piece 1 gets one byte of the frame and keeps 15 zeros.
            std::uint8_t piece[16] = {};
            for (std::size_t i = 0; i < 16 && 16 * b + i < c.frame.size(); ++i)
                piece[i] = c.frame[16 * b + i];
            std::uint8_t expected[16];
            ASSERT_TRUE(cipher.encryptBlock(piece, expected));
            EXPECT_EQ(Bytes(wire.begin() + 16 * b, wire.begin() + 16 * (b + 1)),
                Bytes(expected, expected + 16))
                << "block " << b;
        }
    }
    // In plain mode the frame goes as it is.
    const Bytes plain{0x1C, 0x00, 0x02, 0x00, 0x03};
    // A null cipher selects plain mode: the 5 bytes are neither padded nor changed.
    EXPECT_EQ(fvEncodeFrame(plain.data(), plain.size(), nullptr), plain);
}

} // namespace
