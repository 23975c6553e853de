/*
 * Reads the demo JSON file into employees and master card data, checking each entry as it goes. A
 * load replaces the earlier contents, and the lookup then works on the list in file order. Missing
 * keys need no handling of their own, since Qt turns them into empty or zero values that the
 * checks refuse.
 */
#include "DemoData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace
{

bool isHex(const QString& text, int digits)
{
    // Static, so the pattern is compiled once; the length is compared separately.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

} // namespace

QString DemoData::pathIn(const QString& root)
{
    return root + QStringLiteral("/sim/demo.json");
}

bool DemoData::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!doc.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parse.errorString());
        return false;
    }
    // From here on the old data is gone. A later failure leaves the new document and the employees
    // read so far in place, so the contents count only after true.
    m_document = doc.object();
    m_employees.clear();
    const QJsonObject data = m_document.value(QStringLiteral("data")).toObject();
    for (const QJsonValue& v : data.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = v.toObject();
        DemoEmployee e;
        e.id = u.value(QStringLiteral("id")).toInt();
        e.name = u.value(QStringLiteral("name")).toString();
        e.group = u.value(QStringLiteral("group")).toInt();
        // Upper case gives IDms one spelling, whatever the file uses.
        e.idm = u.value(QStringLiteral("idm")).toString().toUpper();
        e.track = u.value(QStringLiteral("track")).toString();
        const QJsonObject finger = u.value(QStringLiteral("finger")).toObject();
        e.fingerId = finger.value(QStringLiteral("id")).toString();
        e.fingerSeed = finger.value(QStringLiteral("seed")).toInt();
        // The group is not checked and may be 0. The finger's id must be a JSON string, as a
        // number would read as empty here.
        if (e.id <= 0 || e.name.isEmpty() || !isHex(e.idm, 16) || e.track.isEmpty()
            || e.fingerId.isEmpty() || e.fingerSeed <= 0) {
            *error = QStringLiteral("%1: employee %2 lacks an id, a name, a 16-digit IDm, a track "
                                    "or a finger")
                         .arg(path)
                         .arg(m_employees.size() + 1);
            // The message counts from 1: with two employees accepted, the failing one is employee
            // 3.
            return false;
        }
        m_employees.append(e);
    }
    const QJsonObject terminal = m_document.value(QStringLiteral("terminal")).toObject();
    const QJsonObject master = terminal.value(QStringLiteral("master_card")).toObject();
    m_masterIdm = master.value(QStringLiteral("idm")).toString().toUpper();
    m_masterName = master.value(QStringLiteral("name")).toString();
    m_pmm = terminal.value(QStringLiteral("pmm")).toString().toUpper();
    if (!isHex(m_masterIdm, 16) || !isHex(m_pmm, 16)) {
        *error = QStringLiteral("%1: the master card's IDm and the PMm need 16 hexadecimal digits")
                     .arg(path);
        return false;
    }
    return true;
}

// Names are not searched: text that is not a whole number gives null. The pointer leads into the
// list and must not be used after another load.
const DemoEmployee* DemoData::find(const QString& who) const
{
    bool isNumber = false;
    const int n = who.toInt(&isNumber);
    if (!isNumber)
        return nullptr;
    // The position wins over the id. With three employees "2" is the second one, even if another
    // has id 2, while "7" is looked up as an id.
    if (n >= 1 && n <= m_employees.size())
        return &m_employees[n - 1];
    for (const DemoEmployee& e : m_employees) {
        if (e.id == n)
            return &e;
    }
    return nullptr;
}
