#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Reads a reply of the cloud attendance service (SOAP) as the Cloud client
// does: token by token, advancing the freeze watchdog's heartbeat once per
// token, recognising elements by their local name at any depth, whatever
// their namespace. An element named "result" sets the result code; a
// negative one ends the reading at once.
//
// A reply counts only when it was read to its end without an XML error and
// carried a result of 0 (accepted()); everything a caller stores comes from
// such a reply, so a reply cut or garbled half way never replaces a table.
class SoapReader
{
public:
    // Called at the end of every element that holds no element, with its text.
    using ValueHandler = std::function<void(const QString& name, const QString& text)>;
    // Called at the end of every element, after its value; `holdsElements`
    // tells a record (or list) from a field.
    using EndHandler = std::function<void(const QString& name, bool holdsElements)>;

    // Reads the whole document; the handlers may be empty.
    void read(const QByteArray& bytes, const ValueHandler& onValue, const EndHandler& onEnd = {});
    void read(QIODevice* device, const ValueHandler& onValue, const EndHandler& onEnd = {});

    // Read to the end of the document without an XML error (false also when
    // a negative result stopped the reading).
    bool complete() const { return m_complete; }
    bool hasResult() const { return m_hasResult; }
    // The last "result" text read, or "-9999" when there was none.
    QString result() const { return m_result; }
    // Whole, and its result is 0.
    bool accepted() const;
    // The result as a failure code for the cascade: the result when it is a
    // number other than 0, else -9999 (no usable answer).
    int failureCode() const;
    // The same as text.
    QString failureText() const;
    // The XML error, for a log line (never the reply's content).
    QString errorText() const { return m_error; }

private:
    template <class Reader>
    void run(Reader& xml, const ValueHandler& onValue, const EndHandler& onEnd);

    bool m_complete = false;
    bool m_hasResult = false;
    QString m_result = QStringLiteral("-9999");
    QString m_error;
};
