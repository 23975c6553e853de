/*
 * Checks the staged start.xml as a request to the GUI server, first its form and then what its
 * encoded names and texts refer to. startXml() fetches the raw bytes, and readRequest() flattens
 * them into a list of elements in the order of their start tags, which both tests walk. That order
 * carries meaning: the first test uses it to see that New comes before the items and that a
 * showing action comes last. A parse error is reported through the error string, so the tests
 * check that before they use the list.
 */
#include "InstalledData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

// Gives empty bytes when the file cannot be opened, which the first test reports as not installed.
QByteArray startXml()
{
    QFile f(stagedApp() + QStringLiteral("/App/start.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Element {
    QString name;
    QString text; // for elements without children
};

// The request as the GUI server reads it: wrapped in one element of its own.
QVector<Element> readRequest(const QByteArray& wire, QString* error)
{
    QVector<Element> elements;
    QXmlStreamReader xml("<ROOT>" + wire + "</ROOT>");
    // Indexes of the elements still open, innermost last. Indexes stay right while the list grows,
    // where pointers into it might not.
    QVector<int> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open.append(elements.size());
            elements.append({xml.name().toString(), QString()});
        } else if (xml.isCharacters() && !open.isEmpty()) {
            // Text goes to the innermost open element and is appended, since the reader may
            // deliver one text in several pieces. White space between children thus lands in their
            // parent.
            elements[open.last()].text += xml.text().toString();
        } else if (xml.isEndElement()) {
            open.removeLast();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return elements;
}

TEST(StartScreen, IsOneWellFormedRequestInTheWireForm)
{
    const QByteArray wire = startXml();
    ASSERT_FALSE(wire.isEmpty()) << "start.xml is not installed";
    EXPECT_TRUE(wire.trimmed().startsWith("<items>"));
    EXPECT_TRUE(wire.trimmed().endsWith("</items>"));
    EXPECT_FALSE(wire.contains("<?")) << "no XML declaration";
    EXPECT_FALSE(wire.contains("<!")) << "no document type or comments";
    for (char c : wire)
        ASSERT_EQ(c & 0x80, 0) << "the wire text is plain ASCII";

    QString error;
    const QVector<Element> elements = readRequest(wire, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Names are compared letter for letter, so backbround and Past have to be spelled in start.xml
    // as they are here. ROOT is the wrapper that readRequest() adds.
    const QSet<QString> known = {"ROOT", "items", "num", "action", "item", "id", "backbround",
        "pos", "x", "y", "size", "h", "w", "filename", "label", "sublabel", "px", "margin", "color",
        "r", "g", "b", "a", "text"};
    const QSet<QString> numbers = {"num", "x", "y", "h", "w", "px", "margin", "r", "g", "b", "a"};
    const QSet<QString> actions = {"New", "Clear", "Copy", "Past", "Flash", "FadeIn", "FadeOut"};
    // Refuses an empty text, a sign and a decimal point, so toInt() below gets digits alone.
    const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    QStringList done;
    int items = 0;
    for (const Element& e : elements) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(known.contains(e.name));
        if (numbers.contains(e.name)) {
            EXPECT_TRUE(decimal.match(e.text).hasMatch())
                << "not a whole number: " << e.text.toStdString();
            if (e.name == "margin") {
                EXPECT_LE(e.text.toInt(), 5);
            }
            // contains() looks for a substring; with the length test it becomes a choice among r,
            // g, b and a.
            if (e.name.size() == 1 && QStringLiteral("rgba").contains(e.name)) {
                EXPECT_LE(e.text.toInt(), 255);
            }
        }
        if (e.name == "action") {
            EXPECT_TRUE(actions.contains(e.text)) << e.text.toStdString();
            done << e.text;
        }
        if (e.name == "item") {
            ++items;
            // done holds the actions met so far, so an item placed ahead of New fails here even if
            // New follows later.
            EXPECT_TRUE(done.contains("New")) << "the screen starts anew before its items";
        }
    }
    EXPECT_GE(items, 1);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_TRUE(done.last() == "Flash" || done.last() == "FadeIn" || done.last() == "FadeOut")
        << "the request ends by showing what it drew";
}

TEST(StartScreen, FileNamesAndTextsDecodeToInstalledPicturesAndJapanese)
{
    QString error;
    const QVector<Element> elements = readRequest(startXml(), &error);
    ASSERT_TRUE(error.isEmpty());
    // The pattern also matches an empty text; the isEmpty() check below catches that.
    const QRegularExpression encoded(QStringLiteral("^([A-Za-z0-9._~-]|%[0-9A-F]{2})*$"));
    int pictures = 0, texts = 0;
    for (const Element& e : elements) {
        if (e.name != "filename" && e.name != "text")
            continue;
        SCOPED_TRACE(e.text.toStdString());
        EXPECT_TRUE(encoded.match(e.text).hasMatch()) << "percent-encoded, upper-case escapes";
        const QByteArray bytes = QByteArray::fromPercentEncoding(e.text.toLatin1());
        const QString decoded = QString::fromUtf8(bytes);
        // Bytes that are no valid UTF-8 decode to U+FFFD and do not come back the same: a lone E5
        // returns as EF BF BD.
        EXPECT_EQ(decoded.toUtf8(), bytes) << "valid UTF-8";
        EXPECT_FALSE(decoded.isEmpty());
        if (e.name == "filename") {
            ++pictures;
            // Relative names are taken from Vellum's working folder, HVX/app/App.
            const QString file = QDir(stagedApp() + QStringLiteral("/App")).filePath(decoded);
            int w = 0, h = 0;
            EXPECT_TRUE(readPngSize(file, &w, &h)) << "an installed picture";
        } else {
            ++texts;
        }
    }
    // Without these two minimums a request with no picture or no text would pass unchecked.
    EXPECT_GE(pictures, 1);
    EXPECT_GE(texts, 1);
}

} // namespace
