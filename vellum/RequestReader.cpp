#include "RequestReader.h"

#include <QByteArray>
#include <QStringView>
#include <QXmlStreamReader>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

const QString kOpen = QStringLiteral("<items>");
const QString kClose = QStringLiteral("</items>");

// Decimal integers; anything else (a fraction, say) counts as 0.
int number(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// File names and texts travel percent-encoded UTF-8.
QString decoded(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Reads up to the end tag of `element`, handing every start tag inside to
// `onStart`, which reads the element it knows (or leaves it to this loop).
template <typename OnStart>
int readElement(QXmlStreamReader& xml, const QString& element, OnStart onStart)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            return -1;
        if (xml.isEndElement() && xml.name() == element)
            return 0;
        if (xml.isStartElement() && onStart(xml.name().toString()) < 0)
            return -1;
    }
    return -1;
}

int readNumber(QXmlStreamReader& xml, int* value)
{
    const QString text = xml.readElementText();
    if (xml.hasError())
        return -1;
    *value = number(text);
    return 0;
}

int readFloat(QXmlStreamReader& xml, float* value)
{
    int v = 0;
    if (readNumber(xml, &v) < 0)
        return -1;
    *value = float(v);
    return 0;
}

int readEncoded(QXmlStreamReader& xml, QString* value)
{
    const QString text = xml.readElementText();
    if (xml.hasError())
        return -1;
    *value = decoded(text);
    return 0;
}

} // namespace

RequestReader::RequestReader(Target& target)
    : m_target(target)
{
}

bool RequestReader::messageReceived(const QString& text)
{
    const int open = text.indexOf(kOpen);
    const int close = text.indexOf(kClose);
    // A read may bring the end of the held request and the next one together.
    const bool continues = !allMessage.isEmpty() && close >= 0 && (open < 0 || close < open);
    // What was held has no end tag left in it, so an end tag can only end in
    // the new text: looking there alone keeps a request that arrives in many
    // small reads from being searched again with every one.
    qsizetype from = 0;
    if (open >= 0 && !continues) {
        allMessage = text;
    } else {
        from = std::max<qsizetype>(0, allMessage.size() - (kClose.size() - 1));
        allMessage += text;
    }

    const qsizetype found = QStringView(allMessage).mid(from).lastIndexOf(QStringView(kClose));
    if (found >= 0) {
        const int last = int(from + found);
        const int end = last + kClose.size();
        const QString requests = allMessage.left(end);
        allMessage.remove(0, end);
        execute(requests);
    }
    if (allMessage.size() <= MaxHeldChars)
        return true;
    reset();
    return false;
}

void RequestReader::reset()
{
    const bool large = allMessage.capacity() > 65536;
    allMessage = QString();
#ifdef __GLIBC__
    // A large request's pages go back to the system, not only to the heap.
    if (large)
        malloc_trim(0);
#else
    (void)large;
#endif
}

void RequestReader::execute(const QString& requests)
{
    // Several requests in one text are read inside one wrapping element, one
    // after the other, sharing one item record. Like a reader built on a
    // text, one given a text ignores any encoding the text declares.
    QXmlStreamReader& xml = m_xml;
    xml.clear();
    xml.addData(QStringLiteral("<ROOT>") + requests + QStringLiteral("</ROOT>"));
    GuiRecords::LabelItemList item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            break;
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            int rc = 0;
            if (name == QLatin1String("num")) {
                int ignored = 0;
                rc = readNumber(xml, &ignored);
            } else if (name == QLatin1String("action")) {
                const QString action = xml.readElementText();
                if (xml.hasError())
                    break;
                m_target.executeAction(action);
            } else if (name == QLatin1String("id")) {
                const QString id = xml.readElementText();
                if (xml.hasError())
                    break;
                item.id = id;
            } else if (name == QLatin1String("backbround")) {
                rc = parseBackStyle(xml, &item.back);
            } else if (name == QLatin1String("label")) {
                rc = parseLabelStyle(xml, &item.label);
            } else if (name == QLatin1String("sublabel")) {
                rc = parseLabelStyle(xml, &item.sublabel);
            }
            if (rc < 0)
                break;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            m_target.executeItem(item);
            clearItem(&item);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("items")) {
            m_target.requestEnded();
        }
    }
    // A request broken off by an error ends here.
    m_target.requestEnded();
}

int RequestReader::parsePoint(QXmlStreamReader& xml, QPoint* point)
{
    return readElement(xml, xml.name().toString(), [&](const QString& name) {
        int v = 0;
        if (name == QLatin1String("x")) {
            if (readNumber(xml, &v) < 0)
                return -1;
            point->setX(v);
        } else if (name == QLatin1String("y")) {
            if (readNumber(xml, &v) < 0)
                return -1;
            point->setY(v);
        }
        return 0;
    });
}

int RequestReader::parseSize(QXmlStreamReader& xml, QSize* size)
{
    return readElement(xml, xml.name().toString(), [&](const QString& name) {
        int v = 0;
        if (name == QLatin1String("h")) {
            if (readNumber(xml, &v) < 0)
                return -1;
            size->setHeight(v);
        } else if (name == QLatin1String("w")) {
            if (readNumber(xml, &v) < 0)
                return -1;
            size->setWidth(v);
        }
        return 0;
    });
}

int RequestReader::parseColor(QXmlStreamReader& xml, GuiRecords::MyColor* color)
{
    return readElement(xml, xml.name().toString(), [&](const QString& name) {
        if (name == QLatin1String("r"))
            return readFloat(xml, &color->r);
        if (name == QLatin1String("g"))
            return readFloat(xml, &color->g);
        if (name == QLatin1String("b"))
            return readFloat(xml, &color->b);
        if (name == QLatin1String("a"))
            return readFloat(xml, &color->a);
        return 0;
    });
}

int RequestReader::parseBackStyle(QXmlStreamReader& xml, GuiRecords::BackStyle* back)
{
    return readElement(xml, xml.name().toString(), [&](const QString& name) {
        if (name == QLatin1String("pos"))
            return parsePoint(xml, &back->pos);
        if (name == QLatin1String("size"))
            return parseSize(xml, &back->size);
        if (name == QLatin1String("filename"))
            return readEncoded(xml, &back->filename);
        return 0;
    });
}

int RequestReader::parseLabelStyle(QXmlStreamReader& xml, GuiRecords::FontStyle* style)
{
    style->margin = 0;
    return readElement(xml, xml.name().toString(), [&](const QString& name) {
        if (name == QLatin1String("pos"))
            return parsePoint(xml, &style->pos);
        if (name == QLatin1String("px"))
            return readFloat(xml, &style->px);
        if (name == QLatin1String("margin"))
            return readFloat(xml, &style->margin);
        if (name == QLatin1String("color"))
            return parseColor(xml, &style->color);
        if (name == QLatin1String("text"))
            return readEncoded(xml, &style->text);
        return 0;
    });
}

void RequestReader::clearItem(GuiRecords::LabelItemList* item)
{
    item->back.size = QSize(0, 0);
    item->back.filename.clear();
    item->label.text.clear();
    item->sublabel.text.clear();
}
