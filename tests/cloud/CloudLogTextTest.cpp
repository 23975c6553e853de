// What the cloud code may put in a log line about a URL or a body.
#include "CloudLogText.h"

#include "CloudPrinters.h"

#include <gtest/gtest.h>

TEST(CloudLogText, ABodyExcerptHidesEveryCredential)
{
    // The limit counts characters of the masked text, not bytes of the body.
    struct Case {
        const char* name;
        QByteArray body;
        int max;
        QString shown;
    };
    // Masking goes by the member or element name: "token" as a value stays, and so does an element
    // called tokens. It comes before the cut. In "cut after masking" the 16-character token
    // shrinks to ***, which leaves 21 characters; the first 12 are shown and 21 is the length
    // reported. Cutting first could leave a value without its closing quote, a form the "JSON cut
    // inside a token" row covers separately.
    const Case cases[] = {
        {"JSON request", R"({"client_key":"ABC123","token":"0f1e","id_code":7})", 1000,
            R"({"client_key":"***","token":"***","id_code":7})"},
        {"JSON with blanks and escapes", R"({ "token" : "a\"b", "result" : 0 })", 1000,
            R"({ "token" : "***", "result" : 0 })"},
        {"JSON cut inside a token", R"({"token":"0f1e2d)", 1000, R"({"token":"***")"},
        {"JSON member named like a value", R"({"type":"token","seed":"s"})", 1000,
            R"({"type":"token","seed":"***"})"},
        {"SOAP request",
            "<GetHalvernUser xmlns=\"u\"><client_unique_key>K9</client_unique_key><token>ff</token>"
            "</GetHalvernUser>",
            1000,
            "<GetHalvernUser "
            "xmlns=\"u\"><client_unique_key>***</client_unique_key><token>***</token>"
            "</GetHalvernUser>"},
        {"SOAP reply with a prefix", "<r><a:seed x=\"1\">123</a:seed><result>0</result></r>", 1000,
            "<r><a:seed x=\"1\">***</a:seed><result>0</result></r>"},
        {"element merely starting like one", "<tokens>3</tokens><password>pw</password>", 1000,
            "<tokens>3</tokens><password>***</password>"},
        {"long body", QByteArray(30, 'x'), 10, "xxxxxxxxxx...(30 chars)"},
        {"cut after masking", R"({"token":"abcdefghijklmnop","n":1})", 12,
            R"x({"token":"**...(21 chars))x"},
        {"unicode", "{\"name\":\"\xE5\xB1\xB1\xE7\x94\xB0\"}", 1000,
            QStringLiteral("{\"name\":\"山田\"}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudLogText::excerpt(c.body, c.max), c.shown);
    }
}

TEST(CloudLogText, AUrlShowsNeitherUserNorQuery)
{
    struct Case {
        QString url;
        QString shown;
    };
    // User, password, query and fragment go, while scheme, host, port and path stay as written.
    // The double slash in the second row shows that the path is not normalised.
    const Case cases[] = {
        {"https://u:p@cloud.example:8443/hvcloud/WebService?key=1#f",
            "https://cloud.example:8443/hvcloud/WebService"},
        {"http://127.0.0.1:80/api/communication//putStamp",
            "http://127.0.0.1:80/api/communication//putStamp"},
        {"https://velto.example/files/firm.bin?token=abc", "https://velto.example/files/firm.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(CloudLogText::redactedUrl(c.url), c.shown);
    }
}
