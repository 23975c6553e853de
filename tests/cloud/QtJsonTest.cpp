// The JSON reader and writer: documents to values, values to text, the
// helpers, and the bounds that keep a hostile reply harmless.
#include "QtJson.h"

#include "CloudPrinters.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// A value with its types spelt out: u unsigned int, i int, ll long long,
// ull unsigned long long, d double, b bool, s string, null an invalid
// variant. Two values are the same when these texts are.
QString typed(const QVariant& v)
{
    // Lists and maps are spelt out by recursion. A type without a case of its own, such as
    // QVariantHash, gives '?' and its type name, so a container that was not converted shows up in
    // the comparison.
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("null");
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = v.toMap();
        // QVariantMap iterates in key order, so the text does not depend on the order in which the
        // keys were read or inserted.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts << it.key() + QLatin1Char(':') + typed(it.value());
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : v.toList())
            parts << typed(item);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QMetaType::QString:
        return QStringLiteral("s'") + v.toString() + QLatin1Char('\'');
    case QMetaType::Int:
        return QStringLiteral("i") + v.toString();
    case QMetaType::UInt:
        return QStringLiteral("u") + v.toString();
    case QMetaType::LongLong:
        return QStringLiteral("ll") + v.toString();
    case QMetaType::ULongLong:
        return QStringLiteral("ull") + v.toString();
    case QMetaType::Double:
        // 17 significant digits tell any two different doubles apart, and 'g' drops trailing
        // zeros: 1.5 gives d1.5 and 1500.0 gives d1500.
        return QStringLiteral("d") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return QStringLiteral("b") + v.toString();
    default:
        return QStringLiteral("?") + QString::fromLatin1(v.typeName());
    }
}

// With "[", "]" and 3 this gives [[[]]]: the innermost container is empty, and depth is the number
// of containers.
QString nested(const QString& open, const QString& close, int depth)
{
    return open.repeated(depth) + close.repeated(depth);
}

} // namespace

TEST(QtJson, ADocumentReadsAsTheValuesItHolds)
{
    struct Case {
        QString text;
        QString value;
        bool success;
    };
    // Numbers take the narrowest type that holds them: unsigned int when there is no sign, int
    // when there is a minus, then the 64-bit types. 4294967296 is 2^32, one past unsigned int,
    // -2147483649 is one below int, and 18446744073709551616 is 2^64 and stays a string. The
    // reader is lenient about commas and about text after the first value. A failure inside a list
    // or map gives an empty container, so {"a":1, loses the entry already read.
    const Case cases[] = {
        {R"({"a":1,"b":[true,null,"x\u0041"]})", "{a:u1,b:[btrue,null,s'xA']}", true},
        {R"({"a":1,)", "{}", false},
        {"", "null", false},
        {QString(), "null", true},
        {"12 and further text", "u12", true},
        {"-5", "i-5", true},
        {"4294967296", "ull4294967296", true},
        {"1e5", "s'1e5'", true},
        {"1.5e3", "d1500", true},
        {"-2147483649", "ll-2147483649", true},
        {"18446744073709551616", "s'18446744073709551616'", true},
        {"0.25", "d0.25", true},
        {"1.2.3", "d0", true},
        {R"({"k":1,"k":2})", "{k:u2}", true},
        {"[1,,2,]", "[u1,u2]", true},
        {R"({"a":1 "b":2})", "{a:u1,b:u2}", true},
        {R"("a\xb")", "s'ab'", true},
        {R"("abc)", "null", false},
        {" \t\r\n{ \"a\" : [ ] } ", "{a:[]}", true},
        {R"({"x":{"y":[[{}],[]],"z":{"w":"v"}}})", "{x:{y:[[{}],[]],z:{w:s'v'}}}", true},
        {R"("日本語 \u00e9\ud83d\ude00")",
            QStringLiteral("s'日本語 é") + QString::fromUtf8("\xF0\x9F\x98\x80") + "'", true},
        {R"("\"\\\/\b\f\n\r\t")", "s'\"\\/\b\f\n\r\t'", true},
        {R"("\uZZZZ!")", QStringLiteral("s'") + QChar(0) + "!'", true},
        {R"("\u12")", "null", false},
        {"\"tab\there\"", "s'tab\there'", true},
        {"true", "btrue", true},
        {"truex", "btrue", true},
        {"[truex]", "[]", false},
        {"  false  ", "bfalse", true},
        {"nul", "null", false},
        {R"({a:1})", "{}", false},
        {R"({"a" 1})", "{}", false},
        {R"([{"a":[1,2,{"b":"c"}]},"d"])", "[{a:[u1,u2,{b:s'c'}]},s'd']", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts as the opposite of what is expected, so a parse that never sets the flag fails
        // the case.
        bool success = !c.success;
        const QVariant v = QtJson::parse(c.text, success);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(typed(v), c.value);
    }
}

TEST(QtJson, AFailedParseSaysWhyAndWhere)
{
    struct Case {
        QString text;
        // A part of the message, looked for with contains(), so a case can pin the offset, the
        // wording or both.
        QString reason;
    };
    // Offsets count characters from 0: in [1,@] the '@' is at 3, and for [1,2 the offset 4 is the
    // end of the text. The deep documents must be refused by the depth check and not by running
    // out of stack. Their expected text names 512, so it has to follow if the bound changes.
    const Case cases[] = {
        {"[1,2", "offset 4: array not closed"},
        {R"({"a":1)", "object not closed"},
        {R"("abc)", "string not closed"},
        {"\"abc\\", "string ends in a backslash"},
        {"@", "offset 0: unexpected character '@'"},
        {"[1,@]", "offset 3: unexpected character '@'"},
        {"]", "unexpected ']'"},
        {"", "missing at the end"},
        {R"({"a" 1})", "':' expected"},
        {nested("[", "]", 10000), "nesting deeper than 512 levels"},
        {QStringLiteral("{\"a\":").repeated(10000) + "1" + QStringLiteral("}").repeated(10000),
            "nesting deeper than 512 levels"},
        {nested("[", "]", QtJson::MaxDepth + 1), "nesting deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because the nested documents are long: 10000 times {"a": with its
        // closing braces makes 60001 characters.
        SCOPED_TRACE(c.text.left(40).toStdString());
        bool success = true;
        QString error;
        QtJson::parse(c.text, success, &error);
        EXPECT_FALSE(success);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
}

// Together with the MaxDepth + 1 case of the failure test this pins the bound from both sides:
// exactly MaxDepth levels still read.
TEST(QtJson, NestingUpToTheBoundReads)
{
    bool success = false;
    // A successful parse has to clear what an earlier one left in the error text.
    QString error = QStringLiteral("stale");
    const QVariant v = QtJson::parse(nested("[", "]", QtJson::MaxDepth), success, &error);
    EXPECT_TRUE(success);
    EXPECT_TRUE(error.isEmpty());
    // For lists that hold only lists, typed() gives back the document itself, so the same text
    // serves as input and expectation.
    EXPECT_EQ(typed(v), nested("[", "]", QtJson::MaxDepth));
}

TEST(QtJson, ValuesAreWrittenAsCompactJson)
{
    // The formats are shared by the whole process and outlast a test. Setting them back to null
    // here keeps the expected date text independent of the order in which tests run.
    QtJson::setDateFormat(QString());
    QtJson::setDateTimeFormat(QString());
    struct Case {
        const char* name;
        QVariant value;
        QByteArray text;
    };
    const Case cases[] = {
        {"map", QVariantMap{{"a", 1}, {"b", QVariantList{2.0, QStringLiteral("q\"t")}}},
            R"({"a":1,"b":[2.0,"q\"t"]})"},
        {"0.1", 0.1, "0.1"},
        {"100", 100.0, "100.0"},
        {"1234567", 1234567.0, "1.23457e+06"},
        {"1e6", 1e6, "1e+06"},
        {"-0.5", -0.5, "-0.5"},
        {"float", QVariant(1.5f), "1.5"},
        {"true", true, "true"},
        {"invalid", QVariant(), "null"},
        {"string list", QStringList{"a", "b"}, R"(["a","b"])"},
        {"hash", QVariantHash{{"h", 1}}, R"({"h":1})"},
        {"byte array", QByteArray("bytes"), R"("bytes")"},
        {"unsigned long long", QVariant(std::numeric_limits<qulonglong>::max()),
            "18446744073709551615"},
        {"long long", QVariant(qlonglong(-5000000000LL)), "-5000000000"},
        {"unsigned int", QVariant(7u), "7"},
        {"escapes", QStringLiteral("\\ \" \b \f \n \r \t /"), R"("\\ \" \b \f \n \r \t /")"},
        {"other control characters", QString(QChar(1)) + QChar(0x1f), R"("\u0001\u001f")"},
        {"unicode", QStringLiteral("日本"), "\"\xE6\x97\xA5\xE6\x9C\xAC\""},
        {"date", QDate(2024, 4, 1), R"("Mon Apr 1 2024")"},
        {"empty map", QVariantMap(), "{}"},
        {"empty list", QVariantList(), "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool success = false;
        EXPECT_EQ(QtJson::serialize(c.value, success), c.text);
        EXPECT_TRUE(success);
        // serializeStr() has to give the same document as text, so the expected bytes are decoded
        // from UTF-8 before comparing.
        EXPECT_EQ(QtJson::serializeStr(c.value), QString::fromUtf8(c.text));
    }
}

TEST(QtJson, DatesUseTheFormatsSet)
{
    QtJson::setDateFormat(QStringLiteral("yyyy/MM/dd"));
    QtJson::setDateTimeFormat(QStringLiteral("yyyyMMddhhmmss"));
    EXPECT_EQ(QtJson::getDateFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(QtJson::getDateTimeFormat(), QStringLiteral("yyyyMMddhhmmss"));
    // One value of each type shows that the two formats are kept apart: the date uses the first,
    // while 1 April 2024 09:30:05 uses the second and becomes 20240401093005.
    const QVariantList values{QDate(2024, 4, 1), QDateTime(QDate(2024, 4, 1), QTime(9, 30, 5))};
    EXPECT_EQ(QtJson::serialize(values), QByteArray(R"(["2024/04/01","20240401093005"])"));
    // Puts the shared formats back for the tests that follow. The checks above are EXPECTs, which
    // do not return, so this also runs after a failed one.
    QtJson::setDateFormat(QString());
    QtJson::setDateTimeFormat(QString());
}

TEST(QtJson, AValueThatCannotBeWrittenFailsTheWhole)
{
    // Starts as one empty list and is wrapped once per turn, so it ends MaxDepth + 11 levels deep,
    // past the bound of the writer.
    QVariant deep = QVariantList();
    for (int i = 0; i < QtJson::MaxDepth + 10; ++i)
        deep = QVariantList{deep};
    struct Case {
        const char* name;
        QVariant value;
    };
    // JSON has no notation for NaN or infinity, and QPoint is a type the writer does not know. The
    // cases inside a list or map show that one such value fails the whole document instead of
    // being left out or written as null.
    const Case cases[] = {
        {"point", QVariant::fromValue(QPoint(1, 2))},
        {"in a list", QVariantList{1, QVariant::fromValue(QPoint(1, 2))}},
        {"in a map", QVariantMap{{"a", QVariantList{QVariant::fromValue(QPoint(1, 2))}}}},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", QVariantList{std::numeric_limits<double>::infinity()}},
        {"nested past the bound", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool success = true;
        const QByteArray text = QtJson::serialize(c.value, success);
        EXPECT_FALSE(success);
        // Null and not merely empty: no part of the text written before the bad value may be
        // returned.
        EXPECT_TRUE(text.isNull());
    }
}

TEST(QtJson, ADocumentWrittenBackReadsAsTheSameValues)
{
    struct Case {
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        {R"({ "users" : [ {"id_code":1,"name":"山田 太郎","idm_no":"0123"} ], "result":0 })",
            "{\"result\":0,\"users\":[{\"id_code\":1,\"idm_no\":\"0123\",\"name\":"
            "\"\xE5\xB1\xB1\xE7\x94\xB0 "
            "\xE5\xA4\xAA\xE9\x83\x8E\"}]}"},
        {R"([-1,-5000000000,4294967296,1.5,true,false,null,"a\nb\u0001"])",
            R"([-1,-5000000000,4294967296,1.5,true,false,null,"a\nb\u0001"])"},
        {R"({"a":{"b":{"c":[[],{}]}}})", R"({"a":{"b":{"c":[[],{}]}}})"},
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bool ok = false;
        const QVariant first = QtJson::parse(c.text, ok);
        // Stops here on failure, since the next steps would only compare empty values and could
        // agree by accident.
        ASSERT_TRUE(ok);
        const QByteArray written = QtJson::serialize(first, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(written, c.written);
        const QVariant again = QtJson::parse(QString::fromUtf8(written), ok);
        ASSERT_TRUE(ok);
        // Compares with typed() so that number types count too: a 1 read as unsigned int must not
        // come back as a double.
        EXPECT_EQ(typed(again), typed(first));
    }
}

TEST(QtJson, CloneInsertAndAppendBuildNewValues)
{
    const QVariantList shared{1, 2};
    struct Case {
        const char* name;
        QVariant result;
        QString value;
        int type;
    };
    QVariant notAMap = QStringLiteral("text");
    // A value that is not a map is replaced by a new map holding just this entry, so "text" is
    // lost. The inserted hash is converted at both levels and reads as {h:{i:i1}}.
    QtJson::insert(notAMap, QStringLiteral("k"), QVariantHash{{"h", QVariantHash{{"i", 1}}}});
    QVariant map = QVariantMap{{"a", 1}};
    QtJson::insert(map, QStringLiteral("a"), 2);
    QtJson::insert(map, QStringLiteral("b"), QStringList{"x"});
    QVariant notAList = 5;
    // The list goes in as a single element and is not spliced: the result is [[i1,i2]] and not
    // [i1,i2]. The 5 that was there before is dropped.
    QtJson::append(notAList, shared);
    QVariant list = QVariantList{1};
    QtJson::append(list, QStringLiteral("z"));
    // A hash or string list is converted when cloned, but a QVariantList is taken as it is, so a
    // hash inside it stays a QVariantHash, which typed() shows as ?QVariantHash.
    const Case cases[] = {
        {"hash clones to a map", QtJson::clone(QVariantHash{{"h", QVariantHash{{"i", 1}}}}),
            "{h:{i:i1}}", QMetaType::QVariantMap},
        {"string list clones to a list", QtJson::clone(QStringList{"a", "b"}), "[s'a',s'b']",
            QMetaType::QVariantList},
        {"list clones as is", QtJson::clone(QVariantList{QVariantHash{{"h", 1}}}),
            "[?QVariantHash]", QMetaType::QVariantList},
        {"scalar copies", QtJson::clone(7u), "u7", QMetaType::UInt},
        {"insert into a non-map", notAMap, "{k:{h:{i:i1}}}", QMetaType::QVariantMap},
        {"insert replaces and adds", map, "{a:i2,b:[s'x']}", QMetaType::QVariantMap},
        {"append to a non-list", notAList, "[[i1,i2]]", QMetaType::QVariantList},
        {"append to a list", list, "[i1,s'z']", QMetaType::QVariantList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typed(c.result), c.value);
        EXPECT_EQ(c.result.userType(), c.type);
    }
}
