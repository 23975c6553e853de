#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One reply of the Velto service, read with the application's JSON reader.
// A reply counts only as a JSON object; its "result" only as a whole number
// (a JSON number or the same number written as text). A reply that is no
// object, or an object without a usable "result", has the result NoAnswer:
// it is never taken for success.
class VeltoReply
{
public:
    static constexpr int NoAnswer = -9999;

    explicit VeltoReply(const QByteArray& body);

    // The body parsed into a JSON object.
    bool isObject() const { return m_object; }
    // The "result" member, or NoAnswer.
    int result() const { return m_result; }

    // Members as the operations read them; an absent member reads as 0,
    // empty text, false or an empty list.
    QVariant value(const QString& name) const { return m_members.value(name); }
    int integer(const QString& name) const { return toInt(value(name)); }
    QString text(const QString& name) const { return toText(value(name)); }
    QVariantList list(const QString& name) const { return value(name).toList(); }
    QVariantMap object(const QString& name) const { return value(name).toMap(); }
    // The member only when it is a JSON list, or an object: a member that is
    // missing, null or of another type makes the reply malformed, never an
    // empty list that would empty a table.
    std::optional<QVariantList> listOf(const QString& name) const { return asList(value(name)); }
    std::optional<QVariantMap> objectOf(const QString& name) const
    {
        return asObject(value(name));
    }
    static std::optional<QVariantList> asList(const QVariant& v);
    static std::optional<QVariantMap> asObject(const QVariant& v);

    // A whole number as toInt reads it, or nothing for anything else (null,
    // other text, a fraction, a number beyond int).
    static std::optional<int> wholeNumber(const QVariant& v);
    // A JSON text, or nothing for any other type (null and numbers included).
    static std::optional<QString> textOf(const QVariant& v);

    // A number, or a text holding a whole decimal number, as an int; anything
    // else (null, other text, a list) is 0.
    static int toInt(const QVariant& v);
    // Like toInt, but `fallback` when the value is not a whole number.
    static int toInt(const QVariant& v, int fallback);
    // A text as it stands, a number in decimal, null as empty text.
    static QString toText(const QVariant& v);
    // true/false, or a number (not 0 is true); anything else false.
    static bool toBool(const QVariant& v);

private:
    QVariantMap m_members;
    bool m_object = false;
    int m_result = NoAnswer;
};
