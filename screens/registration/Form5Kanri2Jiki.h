#pragma once

#include "Form4Settei0MenuBase.h"
#include "MagLayoutRules.h"

#include <QMap>
#include <QString>

class Keypad;

// The magnetic card layouts (page 49, "磁気カードの設定"): a table of four rows
// by the patterns 0 to 2 (where the ID is read, where the security number
// stands, the two accepted security numbers); a touched cell opens a keypad
// on the same page, and a checked entry is stored and taken up by the
// magnetic card reader at once. In the administrator ring between the
// contactless card menu (46) and the other settings (50).
class Form5Kanri2Jiki : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    using MagItem = MagLayoutRules::MagItem;

    Form5Kanri2Jiki(QObject* parent, MenuMode mode);
    ~Form5Kanri2Jiki() override;

    static QString GetTitle(QString id);

    MagItem cell(const QString& key) const { return magItems.value(key); }
    bool isTableActive() const { return view == View::Table; }
    Keypad* getKeypad() const { return keypad; }

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setBackground() override;
    void setItems(QString selectedId) override;
    void setForeground() override;
    void setFgReportImage() override;

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;

private:
    enum class View { Table, Keypad, Error };

    void loadMagItems();
    void setMagItems();
    void setMagItem(MagItem magItem, bool selected);
    void setItem(const MenuItem& label);
    void showKeypad(QString key);
    void updateScreenKeypad(QString key);
    void setFgReport(QString path);
    void trySave();
    bool isOutOfRange();
    bool isOverlong();
    bool saveData();
    void showError(QString line1, QString line2);
    void showTable();

    QMap<QString, MagItem> magItems;
    QString editingKey;
    MagItem working;
    Keypad* keypad = nullptr;
    View view = View::Table;
};
