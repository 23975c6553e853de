// The server check and the firmware of Velto mode against the fake JSON
// service: the image is fetched only over TLS from the service's own host
// and kept only when it is the image the version reply announced.
#include "VeltoTestSupport.h"

#include <QCryptographicHash>

namespace
{

using VeltoFirmware = VeltoTest;

// The fake's firmware image: "HXFW" and the byte pattern.
QByteArray firmwareImage(int size = 4096)
{
    // The four header bytes count towards size, so the default image is 4 + 4092 = 4096 bytes, the
    // size the version reply is expected to announce. A size below 4 would ask for a negative
    // pattern length.
    return QByteArray("HXFW") + patternBytes(size - 4);
}

// Gives the digest as lower-case hex, the form in which the end signal of mode 10 is compared with
// it.
QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TEST_F(VeltoFirmware, TheServerCheckAnswersWithTheServicesCode)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int code;
    };
    // A refusal hands on the service's own code, here -5. A reply that gives no readable result,
    // whatever its cause, ends in -9999.
    const QList<Case> cases = {
        {"answered", {{"action", "accept"}}, 0},
        {"refused", {{"action", "reject"}, {"result", -5}}, -5},
        {"no result", {{"action", "accept"}, {"omit", QJsonArray{"result"}}}, -9999},
        {"not JSON", {{"action", "malformed"}}, -9999},
        {"HTTP 500", {{"action", "status"}, {"status", 500}}, -9999},
    };
    fake->checkTokens(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of one request below holds only when the previous case's requests no longer
        // stand in the log, hence the fresh start and new client per case.
        freshCase();
        newClient();
        ASSERT_TRUE(fake->script("getServiceName", c.reply));
        ASSERT_TRUE(run(9));
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedGetServiceName %1").arg(c.code));
        const QList<QJsonObject> posts = fake->requests("getServiceName");
        ASSERT_EQ(posts.size(), 1);
        EXPECT_EQ(posts[0]["path"].toString(), "/api/communication/getServiceName");
        // The body is compared as text, so the order of its members and the lack of spaces are
        // fixed too. The token differs from run to run and is taken from the request itself;
        // whether it was a valid one is what token_ok tells.
        EXPECT_EQ(posts[0]["body"].toString(),
            QStringLiteral(R"({"client_key":"HXVLT00042","token":"%1"})")
                .arg(posts[0]["fields"].toObject()["token"].toString()));
        EXPECT_TRUE(posts[0]["token_ok"].toBool());
        // The token goes back once in the failing cases as well, not just after a good answer.
        EXPECT_EQ(fake->requests("releaseToken").size(), 1);
    }
}

TEST_F(VeltoFirmware, TheAnnouncedImageIsFetchedIntoTheReplyFile)
{
    const QByteArray image = firmwareImage();
    // Mode 10 has to come first on the same client: mode 11 fetches what the version reply
    // announced.
    ASSERT_TRUE(run(10));
    EXPECT_EQ(lastEnd(),
        QStringLiteral("finishedFirmwareVersion 0 X02-4401-V 4096 %1").arg(md5Of(image)));
    // Drops the version query and its token requests, so the whole log can be checked for a single
    // request after the download.
    ASSERT_TRUE(fake->clearLog());

    QSignalSpy progress(client.get(), &VeltoAPI::downProgress);
    ASSERT_TRUE(run(11));
    EXPECT_EQ(lastEnd(), "finishedGetFirmware 0");
    EXPECT_EQ(readWholeFile(replyFilePath()), image);
    EXPECT_GE(progress.size(), 1);
    // No token for the file: it is one plain request to the service's host.
    const QList<QJsonObject> requests = fake->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["operation"].toString(), "file");
    EXPECT_EQ(requests[0]["method"].toString(), "GET");
    EXPECT_EQ(requests[0]["path"].toString(), "/files/firm.bin");
    EXPECT_EQ(requests[0]["scheme"].toString(), "https");
    EXPECT_TRUE(ends->progress.contains("ファームウェア更新データ 受信完了"));
}

TEST_F(VeltoFirmware, AnImageIsFetchedOnlyOverTlsFromTheServicesHost)
{
    struct Case {
        const char* name;
        QString url;
        bool fetched;
    };
    // Scheme and host must both fit: the second row fails on the scheme alone, the third on the
    // host alone.
    const QList<Case> cases = {
        {"https on the service's host", fake->url("https", "/files/firm.bin"), true},
        {"plain http on the service's host", fake->url("http", "/files/firm.bin"), false},
        {"https elsewhere", "https://firmware.example/files/firm.bin", false},
        {"another scheme", "ftp://127.0.0.1/firm.bin", false},
        {"none", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        ASSERT_TRUE(fake->script("getHalvernFirmwareInfo", replyWith("url", c.url)));
        ASSERT_TRUE(run(10));
        ASSERT_TRUE(fake->clearLog());
        ASSERT_TRUE(run(11));
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedGetFirmware %1").arg(c.fetched ? 0 : -9999));
        // For the plain http row, zero file requests means that the address is turned down before
        // a request is sent, not that the image is discarded afterwards.
        EXPECT_EQ(fake->requests("file").size(), c.fetched ? 1 : 0);
        // The first case stores an image, so the later cases also rely on freshCase() leaving no
        // old reply file behind.
        EXPECT_EQ(QFile::exists(replyFilePath()), c.fetched);
    }
}

// The version reply announces size and digest; any other image is removed.
TEST_F(VeltoFirmware, AnImageThatIsNotTheAnnouncedOneIsRemoved)
{
    struct Case {
        const char* name;
        QJsonObject version; // members replaced in the version reply
        QJsonObject file; // the file's reply
    };
    const QJsonObject normal{{"action", "accept"}};
    // The first three rows spoil the announcement and leave the file intact, such as 4000
    // announced for 4096 bytes received. The last two announce the right image and spoil the
    // transfer, which breaks off after 1000 bytes in the final row.
    const QList<Case> cases = {
        {"size differs", {{"size", 4000}}, normal},
        {"digest differs", {{"hash", md5Of("something else")}}, normal},
        {"size not a number", {{"size", "large"}}, normal},
        {"file not found", {}, {{"action", "status"}, {"status", 404}}},
        {"file cut short", {}, {{"action", "drop"}, {"after_bytes", 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        // An empty version leaves the usual reply in force, so the failure can come from the
        // file's reply alone.
        if (!c.version.isEmpty()) {
            ASSERT_TRUE(fake->script(
                "getHalvernFirmwareInfo", QJsonObject{{"action", "accept"}, {"set", c.version}}));
        }
        ASSERT_TRUE(fake->script("file", c.file));
        ASSERT_TRUE(run(10));
        ASSERT_TRUE(run(11));
        EXPECT_EQ(lastEnd(), "finishedGetFirmware -9999");
        EXPECT_FALSE(QFile::exists(replyFilePath()));
        EXPECT_TRUE(ends->progress.contains("ファームウェア更新データ 受信失敗"));
    }
}

TEST_F(VeltoFirmware, WithoutAVersionReplyNothingIsFetched)
{
    // Mode 11 without mode 10 before it has no address to fetch from. It ends without even asking
    // for a token, so the log stays empty.
    ASSERT_TRUE(run(11));
    EXPECT_EQ(lastEnd(), "finishedGetFirmware -9999");
    EXPECT_TRUE(fake->requests().isEmpty());
}

TEST_F(VeltoFirmware, ARefusedVersionQueryAnnouncesNothing)
{
    ASSERT_TRUE(fake->script(
        "getHalvernFirmwareInfo", QJsonObject{{"action", "reject"}, {"result", -2}}));
    ASSERT_TRUE(run(10));
    // The two spaces enclose an empty version, and the trailing space precedes an empty digest;
    // the size between them is 0.
    EXPECT_EQ(lastEnd(), "finishedFirmwareVersion -2  0 ");
    ASSERT_TRUE(run(11));
    EXPECT_EQ(lastEnd(), "finishedGetFirmware -9999");
    EXPECT_TRUE(fake->requests("file").isEmpty());
}

} // namespace
