// The JSON reader on any bytes, as a Velto reply may hold anything, and the
// writer on whatever the reader makes of them. Besides staying inside memory
// and the stack, the reader must keep its bounds and the writer must produce
// strict JSON that reads back to a text that no longer changes.
#include "QtJson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

int depth(const QVariant& v)
{
    int deepest = 0;
    if (v.userType() == QMetaType::QVariantMap) {
        for (const QVariant& item : v.toMap())
            deepest = std::max(deepest, depth(item));
        return deepest + 1;
    }
    if (v.userType() == QMetaType::QVariantList) {
        for (const QVariant& item : v.toList())
            deepest = std::max(deepest, depth(item));
        return deepest + 1;
    }
    return 0;
}

bool emptyValue(const QVariant& v)
{
    if (!v.isValid())
        return true;
    if (v.userType() == QMetaType::QVariantMap)
        return v.toMap().isEmpty();
    if (v.userType() == QMetaType::QVariantList)
        return v.toList().isEmpty();
    return false;
}

} // namespace

#ifndef HX_FUZZ_REPLAY
#include "FuzzDefaults.h"

// Inputs of up to 1024 bytes by default: every token, escape and number form
// fits, and so does nesting past MaxDepth (513 brackets), while each byte more
// is read three times and written three times. -max_len on the command line
// asks for more.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    hxFuzzDefaults(argc, argv, {"-max_len=1024"});
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    bool ok = false;
    QString error;
    const QVariant value = QtJson::parse(text, ok, &error);
    check(ok == error.isEmpty());
    if (!ok) {
        // A failure leaves the empty value of the outermost level, never a
        // half-read document.
        check(emptyValue(value));
        return 0;
    }
    check(depth(value) <= QtJson::MaxDepth);

    bool wrote = false;
    const QByteArray first = QtJson::serialize(value, wrote);
    check(wrote && !first.isNull());
    QJsonParseError strict{};
    QJsonDocument::fromJson("[" + first + "]", &strict);
    check(strict.error == QJsonParseError::NoError);

    // Numbers the writer puts in exponent form read back as text, so the
    // second writing is the one that must hold still. When it equals the
    // first, reading and writing it again gives it once more: only a second
    // writing that differs needs the third.
    const QVariant back = QtJson::parse(QString::fromUtf8(first), ok);
    check(ok);
    const QByteArray second = QtJson::serialize(back, wrote);
    check(wrote);
    if (second != first) {
        const QByteArray third
            = QtJson::serialize(QtJson::parse(QString::fromUtf8(second), ok), wrote);
        check(ok && wrote && third == second);
    }
    return 0;
}
