#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The simulator's demo data (sim/demo/demo.json, copied into each run's root
// as sim/demo.json): the employees with what identifies them, the IC master
// card, and the panel, settings and groups that hx_demodata writes into the
// root's databases. Read by the demo data tool, the presenter and the panel.
struct DemoEmployee {
    int id = 0;
    QString name;
    int group = 0;
    QString idm; // the IC card's IDm, 16 hexadecimal digits
    QString track; // the magnetic card's track
    QString fingerId; // the finger's id on the terminal (bank * 100 + slot)
    int fingerSeed = 0; // FvSensorSim::veinOf(seed) is its first template, seed + 1000 its second
};

class DemoData
{
public:
    // The demo data file below a platform root.
    static QString pathIn(const QString& root);

    // False with the reason in `error` when the file cannot be read or lacks
    // an employee's identifications.
    bool load(const QString& path, QString* error);

    const QList<DemoEmployee>& employees() const { return m_employees; }
    // The employee named by `who`: the position in the list from 1, or the
    // employee id. Null when none is.
    const DemoEmployee* find(const QString& who) const;

    QString masterCardIdm() const { return m_masterIdm; }
    QString masterCardName() const { return m_masterName; }
    // The PMm every demo card answers with.
    QString pmm() const { return m_pmm; }

    // The whole document, for what only the demo data tool reads.
    const QJsonObject& document() const { return m_document; }

private:
    QJsonObject m_document;
    QList<DemoEmployee> m_employees;
    QString m_masterIdm;
    QString m_masterName;
    QString m_pmm;
};
