// What the Velto client takes for the service's result, and that no value it
// writes into a request body can break the body's JSON.
#include "VeltoTestSupport.h"

#include "VeltoJson.h"
#include "VeltoReply.h"


namespace
{

// Only a whole number counts as a result; anything else is no answer, never
// success.
TEST(VeltoReply, OnlyAWholeNumberIsAResult)
{
    struct Case {
        const char* body;
        int result;
    };
    const Case cases[] = {
        {R"({"result":0})", 0},
        {R"({"result":-1101,"token":"x"})", -1101},
        {R"({"result":"0"})", 0},
        {R"({"result":" -3 "})", -3},
        {R"({"result":0.0})", 0},
        {R"({"result":1.5})", -9999},
        {R"({"result":true})", -9999},
        {R"({"result":null})", -9999},
        {R"({"result":"ok"})", -9999},
        {R"({"result":[0]})", -9999},
        {R"({"result":99999999999})", -9999},
        {R"({"token":"x"})", -9999},
        {R"([0])", -9999},
        {R"(0)", -9999},
        {R"({"result":0,)", -9999},
        {"", -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(VeltoReply(c.body).result(), c.result);
    }
}

using VeltoBody = VeltoTest;

// A client key from the parameter file with quotes, a backslash and a
// control character still reaches the service as that key.
TEST_F(VeltoBody, AnyKeyTextStaysInsideItsMember)
{
    const QString key = QStringLiteral("K\"E\\Y\t1\",\"token\":\"forged");
    writeVeltoParam(fake->veltoUrl(), key);
    ASSERT_TRUE(run(9));
    const QList<QJsonObject> tokens = fake->requests("getToken");
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_TRUE(tokens[0]["problems"].toArray().isEmpty());
    EXPECT_EQ(tokens[0]["fields"].toObject()["client_key"].toString(), key);
    const QList<QJsonObject> checks = fake->requests("getServiceName");
    ASSERT_EQ(checks.size(), 1);
    const QJsonObject fields = checks[0]["fields"].toObject();
    EXPECT_EQ(fields["client_key"].toString(), key);
    EXPECT_TRUE(checks[0]["token_ok"].toBool());
    EXPECT_EQ(fields.keys(), (QStringList{"client_key", "token"}));
}

} // namespace
