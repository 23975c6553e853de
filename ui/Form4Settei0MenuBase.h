#pragma once

#include "LabelItemList.h"
#include "PageSwitchboard.h"

#include <QList>
#include <QObject>
#include <QString>

class MyLabel;

// The base of every settings list screen: a page of entries (a caption bar
// and a value box each), an explanatory picture for the selected entry, the
// Prev, Next and Back buttons, and the moves to the neighbouring pages, the
// settings top menu, the detail screens and the clock screen.
//
// A subclass's constructor connects MyLabel::clicked to clickMyLabel, sets
// title, pictures and page codes, calls createItems() and draws the first
// page with updateScreenNew(). Every move deletes the screen.
class Form4Settei0MenuBase : public QObject, public MenuModes
{
    Q_OBJECT
public:
    struct MenuItem {
        QString id; // "00" to "27"
        QString title; // caption; empty: untouchable
        short x;
        short y;
    };

    // The mode of the settings screen constructed last; the moves hand it on.
    static MenuMode StaticMenuMode;

    Form4Settei0MenuBase(QObject* parent, MenuMode mode);
    ~Form4Settei0MenuBase() override;

    MenuMode getMenuMode() const { return menuMode; }
    QString getSelectedId() const { return selectedId; }

protected:
    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    QString title;
    QString bgImagePath;
    QString reportImagePath;
    QList<Form4Settei0MenuBase::MenuItem> items;
    MenuMode menuMode = Normal;
    int prevPageCode = 0;
    int nextPageCode = 0;
    int shosaiPageCode = 0;
    QString selectedId;

    virtual QString getTitle(QString id) = 0;
    virtual void createItems() = 0;
    virtual QString loadValue(QString name);
    virtual void setItems(QString selectedId);
    virtual void setBackground();
    virtual void setBgBackButton();
    virtual void setBgItems();
    virtual void setForeground();
    virtual void setFgReportImage();
    virtual void moveToBack();

    void appendItems(const MenuItem* list, int count);
    void updateScreenNew();
    void updateScreen();
    void updateScreenFade();
    void updateScreenAndSelect(QString id);
    void setItem(MenuItem entry, bool selected, bool enabled);
    void setItem(QString id, QString caption, int x, int y, bool selected, bool enabled);
    void setBgImage();
    void setBgTitle();
    void moveToMain();
    void moveToPrev();
    void moveToNext();
    void moveToShosai(QString id);

    QString loadValueText(QString name, QString keyType);
    QString loadValueSound(QString name);
    QString loadValueHHMM(QString name, QString keyType);
    QString loadValueHHMM2(QString name, QString keyType);
    QString loadValueYYYYMMDD(QString name, QString keyType);
    QString loadValueAddr(QString name, QString keyType);

    PageSwitchboard* switchboard() const
    {
        return PageSwitchboard::switchboardOf(const_cast<Form4Settei0MenuBase*>(this));
    }

protected Q_SLOTS:
    virtual void clickMyLabel(MyLabel* obj, QString id);
    virtual void timeout();
};
