// The card messages as the reader services write them and the card modules
// read them: the exact texts, the round trip and the masked card numbers.
#include "CardMessage.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

// The type is cut to its low two hexadecimal digits and the version to its low four, so 0x1ff
// becomes ff and 0x12345 becomes 2345. The id is written with all its bytes, while the length is
// the one passed in: a 4-byte UID says 4 but has 16 digits.
TEST(CardMessage, WritersProduceTheServicesExactTexts)
{
    const unsigned char felica[CardMessage::IcIdBytes]
        = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    const unsigned char typeA[CardMessage::IcIdBytes] = {0x04, 0xa1, 0xb2, 0xc3, 0, 0, 0, 0};
    const struct Case {
        const char* name;
        std::string written;
        const char* expected;
    } cases[] = {
        {"FeliCa", CardMessage::writeIcCard(0x33, 0x113, CardMessage::TypeFeliCa, 8, felica),
            "<iccard><ictype>33</ictype><fwver>0113</fwver><type>FeliCa</type><len>8</len>"
            "<id>0123456789abcdef</id></iccard>"},
        {"Type A with a 4-byte UID padded with zeros",
            CardMessage::writeIcCard(0x05, 0xabcd, CardMessage::TypeA, 4, typeA),
            "<iccard><ictype>05</ictype><fwver>abcd</fwver><type>TypeA</type><len>4</len>"
            "<id>04a1b2c300000000</id></iccard>"},
        {"wider type and version numbers keep their widths",
            CardMessage::writeIcCard(0x1ff, 0x12345, CardMessage::TypeA, 4, typeA),
            "<iccard><ictype>ff</ictype><fwver>2345</fwver><type>TypeA</type><len>4</len>"
            "<id>04a1b2c300000000</id></iccard>"},
        {"good swipe", CardMessage::writeMagCard(CardMessage::MagResultGood, "12 45"),
            "<magcard><result>0</result><len>5</len><id>12 45</id></magcard>"},
        {"failed check before any good swipe",
            CardMessage::writeMagCard(CardMessage::MagResultCheckError, ""),
            "<magcard><result>-2</result><len>0</len><id></id></magcard>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

// Markup characters and non-ASCII text in the type must survive the trip, so the writer has to
// escape them. The id comes back in upper case.
TEST(CardMessage, ReadersReadBackWhatTheWritersWrote)
{
    const struct Case {
        const char* type;
        const char* idHex;
    } cases[] = {
        {"FeliCa", "0123456789abcdef"},
        {"TypeA", "04A1B2C300000000"},
        {"Type <A> & \"B\" 'C'", "ff"},
        {"日本語", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CardMessage::IcCardFields got;
        // Length 7 fits none of these ids and is still read back as "7": the reader hands the
        // length on as text without checking it against the id.
        ASSERT_TRUE(CardMessage::readIcCard(
            QString::fromStdString(CardMessage::writeIcCard(1, 2, c.type, 7, c.idHex)), &got));
        EXPECT_EQ(got.type, QString::fromUtf8(c.type));
        EXPECT_EQ(got.len, QStringLiteral("7"));
        EXPECT_EQ(got.id, QString::fromLatin1(c.idHex).toUpper());
    }
    // A track is text, not a number: blanks at either end and leading zeros come back unchanged,
    // and the length counts them, so "  12 45  " has 9.
    for (const char* track : {"", " ", "437261548", "  12 45  ", "0000000000000000000000"}) {
        SCOPED_TRACE(track);
        CardMessage::MagCardFields got;
        ASSERT_TRUE(CardMessage::readMagCard(
            QString::fromStdString(CardMessage::writeMagCard(-2, track)), &got));
        EXPECT_EQ(got.result, QStringLiteral("-2"));
        EXPECT_EQ(got.len, QString::number(qstrlen(track)));
        EXPECT_EQ(got.id, QString::fromLatin1(track));
    }
}

// Broken XML is no refusal: the reader returns true with the elements completed before the break.
// A caller therefore has to check the fields, since even a message of blanks succeeds with all
// three empty. Element names count at any depth and below any root, and the last one read wins.
TEST(CardMessage, MessagesAreReadAsFarAsTheirXmlIsReadable)
{
    const QString card = QStringLiteral(
        "<iccard><ictype>01</ictype><fwver>0102</fwver><type>FeliCa</type><len>8</len>"
        "<id>0123456789abcdef</id></iccard>");
    // Lacks only the root's end tag, so all three fields are complete. The case cut before "89ab"
    // has no end tag for the id, and its partial digits are dropped.
    const QString cutAfterId = card.left(card.indexOf(QLatin1String("</iccard>")));
    const struct Case {
        const char* name;
        QString message;
        QStringList fields; // type, len, id
    } cases[] = {
        {"whole", card, {"FeliCa", "8", "0123456789ABCDEF"}},
        {"cut after </id>", cutAfterId, {"FeliCa", "8", "0123456789ABCDEF"}},
        {"cut inside the id", card.left(card.indexOf(QLatin1String("89ab"))), {"FeliCa", "8", ""}},
        {"two messages: the first",
            card + QStringLiteral("<iccard><type>TypeA</type><len>4</len><id>ff</id></iccard>"),
            {"FeliCa", "8", "0123456789ABCDEF"}},
        {"nested id: names match at any depth",
            QStringLiteral("<x><iccard><card><type>TypeA</type><len>4</len>"
                           "<id>04a1b2c3</id></card></iccard></x>"),
            {"TypeA", "4", "04A1B2C3"}},
        {"a later element overwrites an earlier one",
            QStringLiteral("<iccard><id>01</id><type>A</type><len>1</len><type>FeliCa</type>"
                           "<id>0123456789abcdef</id><len>8</len></iccard>"),
            {"FeliCa", "8", "0123456789ABCDEF"}},
        {"an element inside the id: the text before it",
            QStringLiteral("<iccard><type>FeliCa</type><len>8</len><id>01<b>23</b></id></iccard>"),
            {"FeliCa", "8", "01"}},
        {"another root", QStringLiteral("<magcard><type>T</type><len>1</len><id>1</id></magcard>"),
            {"T", "1", "1"}},
        {"not XML at all", QStringLiteral("   "), {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a field left empty by a cut message cannot hold the previous
        // case's value.
        CardMessage::IcCardFields got;
        QString why;
        ASSERT_TRUE(CardMessage::readIcCard(c.message, &got, &why)) << why.toStdString();
        EXPECT_EQ((QStringList{got.type, got.len, got.id}), c.fields);
    }
}

// Refusal returns false and puts the cause in the reason text. Size, a document type, a
// non-hexadecimal id and an overlong id each refuse the message, unlike the broken XML above.
TEST(CardMessage, RefusalsNameTheirReason)
{
    const std::string good = CardMessage::writeIcCard(1, 2, "FeliCa", 8, "0123456789abcdef");
    // A message padded with a comment to `bytes` bytes.
    auto padded = [&good](int bytes) {
        return QString::fromStdString(
            good + "<!--" + std::string(size_t(bytes) - good.size() - 7, 'x') + "-->");
    };
    CardMessage::IcCardFields got;
    // A message of exactly the limit is accepted, and one byte more is refused, which fixes the
    // limit as inclusive.
    ASSERT_TRUE(CardMessage::readIcCard(padded(CardMessage::MaxMessageBytes), &got));
    EXPECT_EQ(got.id, QStringLiteral("0123456789ABCDEF"));
    const struct Case {
        const char* name;
        QString message;
        const char* reason;
    } cases[] = {
        {"4 KB + 1", padded(CardMessage::MaxMessageBytes + 1), "too large: 4097 bytes"},
        {"document type",
            QStringLiteral("<!DOCTYPE iccard [<!ENTITY x \"0123\">]><iccard><id>&x;</id></iccard>"),
            "document type"},
        {"document type without entities", QStringLiteral("<!DOCTYPE iccard><iccard/>"),
            "document type"},
        {"not hexadecimal", QStringLiteral("<iccard><id>xyz</id></iccard>"), "hexadecimal"},
        {"too long an id", QStringLiteral("<iccard><id>%1</id></iccard>").arg(QString(33, 'a')),
            "id of 33 digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(CardMessage::readIcCard(c.message, &got, &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
    }
    CardMessage::MagCardFields mag;
    QString why;
    EXPECT_FALSE(CardMessage::readMagCard(
        QStringLiteral("<!DOCTYPE magcard><magcard><id>1</id></magcard>"), &mag, &why));
    EXPECT_TRUE(why.contains(QLatin1String("document type"))) << why.toStdString();
}

// Inside an id everything but the last four characters is masked, even if the end tag is missing,
// so a message cut short leaks no more than a whole one. Longer numbers outside an id are masked
// too: 1234567 becomes ***4567. Tags, short numbers such as 0113 and words such as FeliCa stay
// readable.
TEST(CardMessage, MaskedMessageHoldsNoWholeNumber)
{
    const struct Case {
        const char* name;
        std::string message;
        std::string masked;
    } cases[] = {
        {"IC card: the id only",
            CardMessage::writeIcCard(0x33, 0x113, "FeliCa", 8, "0123456789abcdef"),
            "<iccard><ictype>33</ictype><fwver>0113</fwver><type>FeliCa</type><len>8</len>"
            "<id>************cdef</id></iccard>"},
        {"swipe", CardMessage::writeMagCard(0, "0000001001"),
            "<magcard><result>0</result><len>10</len><id>******1001</id></magcard>"},
        {"a short id shows nothing", CardMessage::writeMagCard(0, "1234"),
            "<magcard><result>0</result><len>4</len><id>****</id></magcard>"},
        {"cut short inside the id", "<iccard><id>0123456789", "<iccard><id>******6789"},
        {"a number outside any id", "<x>437261548</x>1234567", "<x>*****1548</x>***4567"},
        {"words stay", "<type>TypeA 1</type>Felica", "<type>***eA 1</type>Felica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both overloads, for std::string and QString, must give the same text.
        EXPECT_EQ(CardMessage::maskedMessage(c.message), c.masked);
        EXPECT_EQ(CardMessage::maskedMessage(QString::fromStdString(c.message)),
            QString::fromStdString(c.masked));
    }
}

// Five characters show four, but exactly four show none, because otherwise a short number would
// appear whole. The length of the number is kept in the count of stars.
TEST(CardMessage, MaskedNumberShowsOnlyTheLastFourCharacters)
{
    const struct Case {
        const char* number;
        const char* masked;
    } cases[] = {
        {"0123456789ABCDEF", "************CDEF"},
        {"12345", "*2345"},
        {"1234", "****"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CardMessage::maskedNumber(QString::fromLatin1(c.number)),
            QString::fromLatin1(c.masked));
        EXPECT_EQ(CardMessage::maskedNumber(std::string(c.number)), c.masked);
        EXPECT_EQ(CardMessage::maskedCardId(QString::fromLatin1(c.number)),
            QString::fromLatin1(c.masked));
    }
    // The identification sources' own words are no numbers.
    for (const char* word : {"magcard", "finger", ""})
        EXPECT_EQ(CardMessage::maskedCardId(QString::fromLatin1(word)), QString::fromLatin1(word));
}
