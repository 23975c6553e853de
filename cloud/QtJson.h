#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The application's JSON reader and writer: JSON text to Qt variant values and
// back. The reader is lenient the way the Velto client has always relied on
// (missing, doubled and trailing commas pass, text after the first value is
// ignored) but bounded: nesting deeper than MaxDepth fails, so no reply can
// exhaust the worker thread's stack. The writer produces compact JSON.
//
// Objects read as QVariantMap, arrays as QVariantList, strings as QString,
// numbers with a "." as double, other negative numbers as int, else long
// long, other numbers as unsigned int, else unsigned long long (a number text
// that fits none stays a string), true/false as bool, null as an invalid
// variant.
namespace QtJson
{

// Objects and arrays nested deeper than this are refused.
constexpr int MaxDepth = 512;

// A null string gives an invalid variant with success; otherwise the first
// value of the text, success false on any error.
QVariant parse(const QString& json);
QVariant parse(const QString& json, bool& success);
// The same, with the reason and the character offset of a failure in
// `errorText` (emptied on success).
QVariant parse(const QString& json, bool& success, QString* errorText);

// UTF-8 JSON without white space; a null byte array with success false when
// the value or a part of it cannot be written.
QByteArray serialize(const QVariant& data);
QByteArray serialize(const QVariant& data, bool& success);
QString serializeStr(const QVariant& data);
QString serializeStr(const QVariant& data, bool& success);

// Formats of date-time and date values in written JSON; empty (the start)
// means Qt's text date form. Set them before writing.
void setDateTimeFormat(const QString& format);
void setDateFormat(const QString& format);
QString getDateTimeFormat();
QString getDateFormat();

// A map (or hash) becomes a new map whose values are cloned; a list a new list
// of the same items; a string list a list of strings; anything else a copy.
QVariant clone(const QVariant& data);
// v becomes a map when it is not one, then map[key] = clone(value).
void insert(QVariant& v, const QString& key, const QVariant& value);
// v becomes a list when it is not one, then value is appended.
void append(QVariant& v, const QVariant& value);

} // namespace QtJson
