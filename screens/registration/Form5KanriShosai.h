#pragma once

#include "Form4Settei0ShosaiBase2.h"

#include <QString>

// What the two administrator keypad pages (47 and 51) share on the settings
// detail base: the setting named by the menu item, its keypad at (493, 81),
// and the save flow with its length and range checks.
class Form5KanriShosai : public Form4Settei0ShosaiBase2
{
    Q_OBJECT
public:
    ~Form5KanriShosai() override;

    QString getItemId() const { return itemId; }
    QString getKeyType() const { return keyType; }

protected:
    Form5KanriShosai(QObject* parent, QString id, int page, int backPage);
    // Title, setting, keypad and the first drawing; after construction, as
    // it asks the subclass for the title.
    void setUp();

    void trySaveAndMove() override;
    // The refusal's text also goes to the debug log.
    void refuseEntry(const QString& message) override;
    // The save of the item after its checks; true when stored.
    virtual bool saveItem();
};
