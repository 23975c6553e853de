/*
 * Walks an XML reply with a stack of open elements and reports each closed element to the caller's
 * handlers, keeping the result code aside. The handlers run while the reply is still being read,
 * before its outcome is known, so a caller has to hold back what it collects until accepted() is
 * true. The other query methods draw on the same state, which every read() starts afresh.
 */
#include "SoapReader.h"

#include "Heartbeat.h"

#include <QIODevice>
#include <QVector>
#include <QXmlStreamReader>

namespace
{

// The result text as an integer; false when it is not one.
bool resultNumber(const QString& text, int* value)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // On a text that is no number the target keeps its value, so the callers' start values (-1, 0)
    // stand.
    if (ok && value)
        *value = n;
    return ok;
}

} // namespace

template <class Reader>
void SoapReader::run(Reader& xml, const ValueHandler& onValue, const EndHandler& onEnd)
{
    m_complete = false;
    m_hasResult = false;
    m_result = QStringLiteral("-9999");
    m_error.clear();

    // One frame per open element: its text so far and whether it holds an
    // element (only elements without one have a value).
    struct Frame {
        QString text;
        bool hasChild = false;
    };
    QVector<Frame> open;
    bool stopped = false;
    while (!xml.atEnd() && !stopped) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        ++selftick;
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (!open.isEmpty())
                open.last().hasChild = true;
            open.append(Frame());
            break;
        case QXmlStreamReader::Characters:
            // The text of one element can arrive in several tokens, so it is appended, not
            // assigned.
            if (!open.isEmpty())
                open.last().text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            const Frame frame = open.isEmpty() ? Frame() : open.takeLast();
            const QString name = xml.name().toString();
            if (!frame.hasChild) {
                if (name == QLatin1String("result")) {
                    m_hasResult = true;
                    m_result = frame.text.trimmed();
                    int n = 0;
                    if (resultNumber(m_result, &n) && n < 0) {
                        stopped = true;
                        // This leaves only the switch: neither handler hears of the negative
                        // result, and the loop then ends through the stopped flag.
                        break;
                    }
                }
                if (onValue)
                    onValue(name, frame.text);
            }
            if (onEnd)
                onEnd(name, frame.hasChild);
            break;
        }
        default:
            break;
        }
    }
    // An XML error also makes atEnd() true, so a broken reply leaves the loop here with the values
    // read so far already reported.
    if (xml.hasError())
        m_error = xml.errorString();
    m_complete = !stopped && !xml.hasError();
}

void SoapReader::read(const QByteArray& bytes, const ValueHandler& onValue, const EndHandler& onEnd)
{
    QXmlStreamReader xml(bytes);
    run(xml, onValue, onEnd);
}

void SoapReader::read(QIODevice* device, const ValueHandler& onValue, const EndHandler& onEnd)
{
    QXmlStreamReader xml(device);
    run(xml, onValue, onEnd);
}

bool SoapReader::accepted() const
{
    int n = -1;
    return m_complete && m_hasResult && resultNumber(m_result, &n) && n == 0;
}

int SoapReader::failureCode() const
{
    int n = 0;
    // A result of 0 is no failure code: "-5" gives -5, but "0" from a reply cut short gives -9999.
    if (resultNumber(m_result, &n) && n != 0)
        return n;
    return -9999;
}

QString SoapReader::failureText() const
{
    return QString::number(failureCode());
}
