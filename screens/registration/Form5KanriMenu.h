#pragma once

#include "Form4Settei0MenuBase.h"

#include <QString>

// What the two administrator menus (pages 46 and 50) share on the settings
// list base: the value shown on an item (the card lists' counts, the
// password as asterisks) and the touches (the ring, Back, an item's page,
// a bar's selection).
class Form5KanriMenu : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form5KanriMenu(QObject* parent, MenuMode mode);
    ~Form5KanriMenu() override;

    QString valueOf(const QString& id) { return loadValue(getTitle(id)); }

protected:
    QString loadValue(QString title) override;
    QString loadValueCount(QString title, QString keyType);
    void moveToMasterToroku(QString id);

    // Title, pictures, page codes and items, then the first drawing.
    void setUp(const QString& menuTitle, int prev, int next, int detail);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id) override;
};
