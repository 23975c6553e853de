// Requests of the finger vein client as the service receives them on the
// real request queue: type 1 and the record's bytes.
#include "FingerTestSupport.h"

#include <functional>

using namespace finger_test;

namespace
{

// Starts from a zeroed buf of full size, so a case names just the bytes that differ: {3, 0x10}
// sets the fourth byte. Positions have to stay below FvBufSize.
QByteArray bufWith(std::initializer_list<std::pair<int, char>> bytes)
{
    QByteArray b(int(FvBufSize), '\0');
    for (const auto& p : bytes)
        b[p.first] = p.second;
    return b;
}

} // namespace

using FingerRequestTest = FingerTest;

TEST_F(FingerRequestTest, ClientAsksForTheVersionWhenItStarts)
{
    Rig rig;
    ASSERT_TRUE(rig.fake.waitForRequests(1));
    const auto first = rig.fake.requests().first();
    EXPECT_EQ(first.mtype, 1);
    EXPECT_EQ(first.text.toHex(), text(13, 0, 0, -1, -1).toHex());
}

TEST_F(FingerRequestTest, EachRequestTravelsAsItsRecord)
{
    const QByteArray tmpl540 = pattern(int(FvBufSize), 3);
    // The expected buf is 536 bytes of the template and 4 zeros. The call is given all 540 bytes,
    // and the last four are not zero (byte 536 is (536 * 7 + 3) & 0xff = 171), so a client that
    // copied too much would be noticed.
    QByteArray tmplBuf = tmpl540.left(int(FvTemplateSize));
    tmplBuf.append(QByteArray(int(FvBufSize - FvTemplateSize), '\0'));

    struct Case {
        const char* name;
        std::function<bool(FingerModule&)> call;
        QByteArray text;
    };
    // text() takes command, stat, result, bank and slot in this order, so reqBeep(2, 5) puts 2 in
    // stat and 5 in the bank field. Slot 255 in a delete asks for all templates: stat becomes 1,
    // bank and slot become 0, and the bank 5 that was passed is not sent. The test template is
    // deleted like a single one, with stat 0 at bank 32767, slot 0.
    const Case cases[] = {
        {"buzzer", [](FingerModule& m) { return m.reqBeep(2, 5); }, text(1, 2, 0, 5, -1)},
        {"red LED flashing", [](FingerModule& m) { return m.reqLedRed(2, 1); },
            text(2, 2, 0, 1, -1)},
        {"green LED on", [](FingerModule& m) { return m.reqLedGreen(1, -1); },
            text(3, 1, 0, -1, -1)},
        {"orange LED off", [](FingerModule& m) { return m.reqLedOrange(0, -1); },
            text(4, 0, 0, -1, -1)},
        {"template write: the first 536 bytes, then zeros",
            [&](FingerModule& m) { return m.reqTmpWrite(3, 12, tmpl540.constData()); },
            text(5, 0, 0, 3, 12, tmplBuf)},
        {"capture", [](FingerModule& m) { return m.reqRecvData(); }, text(6, 3, 0, 0, 0)},
        {"delete one", [](FingerModule& m) { return m.reqTmpDelete(5, 7); }, text(7, 0, 0, 5, 7)},
        {"delete all", [](FingerModule& m) { return m.reqTmpDelete(5, 255); }, text(7, 1, 0, 0, 0)},
        {"delete the test template", [](FingerModule& m) { return m.deleteTestFvData(); },
            text(7, 0, 0, 32767, 0)},
        {"identification", [](FingerModule& m) { return m.reqConfirm(); }, text(8, 0, 0, -1, -1)},
        {"verify", [](FingerModule& m) { return m.reqVerify(); }, text(9, 41, 0, 16, 1)},
        {"verify by bank", [](FingerModule& m) { return m.reqVbank(); },
            text(10, 0, 0, 2, -1, bufWith({{0, char(0x80)}, {3, 0x10}}))},
        {"cancel", [](FingerModule& m) { return m.reqCancel(); }, text(11, 0, 0, -1, -1)},
        {"security level", [](FingerModule& m) { return m.reqLevel(); }, text(12, 0, 0, -1, -1)},
        {"hardware reset", [](FingerModule& m) { return m.reqHwReset(); }, text(16, 0, 0, -1, -1)},
        {"bank change", [](FingerModule& m) { return m.reqBankChg(); }, text(17, 0, 0, 32768, -1)},
        {"flash clear", [](FingerModule& m) { return m.reqRomInit(); }, text(20, 0, 0, -1, -1)},
        {"flash status", [](FingerModule& m) { return m.reqRomStat(); }, text(21, 0, 0, -1, -1)},
        {"template read", [](FingerModule& m) { return m.reqTmplRead(4, 9); },
            text(22, 0, 0, 4, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.fake.waitForRequests(1)); // the version request
        EXPECT_TRUE(c.call(*rig.module));
        ASSERT_TRUE(rig.fake.waitForRequests(2));
        const auto requests = rig.fake.requests();
        // The version request and the one from this call. The first was awaited before the call,
        // so last() is the record under test.
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests.last().mtype, 1);
        EXPECT_EQ(requests.last().text.toHex(), c.text.toHex());
    }
}

TEST_F(FingerRequestTest, RequestWithoutAServiceQueueIsNotSent)
{
    // No key files: the client attaches nothing and says so for every request.
    FingerModule module;
    EXPECT_FALSE(module.isAttached());
    EXPECT_FALSE(module.reqConfirm());
    EXPECT_FALSE(module.reqLedGreen(1, -1));
    EXPECT_FALSE(module.deleteTestFvData());
}

TEST_F(FingerRequestTest, CaptureRequestEndsInItsSignal)
{
    const QByteArray tmpl = pattern(int(FvBufSize), 6);
    struct Case {
        const char* name;
        int res;
        QByteArray buf;
        QString event;
    };
    // This text is what turns the result -1 into -99 in the signal; with another text it stays -1.
    QByteArray unknown(int(FvBufSize), '\0');
    unknown.replace(0, int(std::strlen(FvUnknownErrorText)), FvUnknownErrorText);
    const Case cases[] = {
        {"captured with quality 4", 4, tmpl, recvLine(4, tmpl)},
        {"capture failed", -1, unknown, recvLine(-99, QByteArray(int(FvBufSize), '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Answers the capture itself and leaves the version request and the settling to the usual
        // ways. c can be held by reference because rig, and the responder with it, ends before the
        // loop moves on.
        rig.fake.setResponder([&c](const FvMessage& request) -> std::vector<FvMessage> {
            if (request.cmd != FvCmdRecvData)
                return FakeFingerService::answerOk(request);
            return {replyOf(FvCmdRecvData, 0x2102, c.res, 0, 0, c.buf)};
        });
        ASSERT_TRUE(rig.module->reqRecvData());
        ASSERT_TRUE(rig.events.waitFor(1));
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.events.lines, (QStringList{c.event, kSettled}));
        // A failed capture is signalled and not asked for again, unlike a refused template write.
        EXPECT_EQ(rig.fake.requests(FvCmdRecvData).size(), 1);
    }
}
