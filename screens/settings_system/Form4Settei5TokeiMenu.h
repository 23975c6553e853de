#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The clock-screen menu editor (page 34): the candidate buttons of the
// operating mode on the left, chosen or unchosen by a tap; the preview
// column on the right in the order the buttons will be stored, the menu
// button always last. The arrow ("Enter") takes the choice into the
// preview, "Up", "Down" and "Delete" act on the button marked there, and
// "Exec" stores the preview in the seven menu slots and returns to the clock
// screen, which shows the new column.
class Form4Settei5TokeiMenu : public Form4Settei0MenuBase
{
    Q_OBJECT
public:
    Form4Settei5TokeiMenu(QObject* parent, Form4Settei0MenuBase::MenuMode mode);
    ~Form4Settei5TokeiMenu() override;

    static QString GetTitle(QString id);

    // The working lists, for tests.
    QStringList getSavedMenuItems() const { return savedMenuItems; }
    QStringList getSelectedIDs() const { return selectedIDs; }
    QStringList getSortedMenuItems() const { return sortedMenuItems; }
    QString getSelectedMenuItem() const { return selectedMenuItem; }

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void setBackground() override;
    void setForeground() override;

    void createItemsForBasic();
    void createItemsForCloud();
    void createItemsForVelto();
    void loadDataSyokaiInsatsu();
    bool isEnabledItem(QString id);
    bool isSelectedItem(QString id);
    void loadDataTokeiMenu();
    void updateScreenAndApply();
    void updateScreenAndSelect(QString id);
    void updateScreenAndSelectMenuItem(QString id);
    void updateScreenAndUp(QString id);
    void updateScreenAndDown(QString id);
    void updateScreenAndRemove(QString id);
    void trySave();
    bool saveDataTokeiMenu();
    void printDebugInfo();
    void updateScreenNew();

    void setBgImage();
    void setBgTokeiMenuButton();
    void setItems();
    void setItem(MenuItem entry, bool chosen, bool enabled);
    void setItem(QString id, QString caption, int x, int y, bool chosen, bool enabled);
    void setSortedMenuItems();
    void setSortedMenuItem(QString id, QString caption, int x, int y, bool marked);
    void setSortedMenuItemDakokuRireki(QString id, int x, int y, bool marked);

protected Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id) override;

private:
    // After an allowed move: the choice follows the preview, full redraw.
    void afterMove(bool allowed);

    QStringList savedMenuItems;
    QStringList selectedIDs;
    QStringList sortedMenuItems;
    QString selectedMenuItem;
    // The candidates' inquiry switches by button id.
    QMap<QString, bool> enabled;
};
