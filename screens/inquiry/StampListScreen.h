#pragma once

#include "LabelItemList.h"
#include "StampListRows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class MyLabel;

// What the two stamp lists share: the newest 200 stamps read once at
// construction, twenty a page down the left and then the right half, the
// page moves and the printing of the page shown. The daily and the personal
// list supply what they read and how they head the page.
class StampListScreen : public QObject
{
    Q_OBJECT
public:
    ~StampListScreen() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

protected:
    StampListScreen(QObject* parent, StampListRows::Twin twin);

    // The stored rows (user_id, date, stamptime, kubun, flag), newest first.
    virtual QList<QStringList> readStamps() = 0;
    virtual QString nameOfUser(const QString& userId) const;
    virtual void setBgTitle() = 0;
    virtual void setBgDateTitle() {}
    virtual void setBgName() = 0;
    virtual QString printTitle() const = 0;
    virtual QString printSub() const = 0;
    virtual QString printName() const = 0;
    virtual QString printSetting() const = 0;
    virtual QString backgroundPicture() const = 0;

    // Construction after the twin's own members are set.
    void start();
    void loadSettings();
    void loadDaysOfInquiry();

    void activate() { active = true; }
    void deactivateAll() { active = false; }
    void updateScreenNew();
    void updateScreen();
    void tryUpdateScreen();
    void updateScreenFade();
    void setBackground();
    void setForeground();
    void setFgItems();
    void showError(QString text);
    void tryMovePage(QString id);
    void moveToBack();
    void tryPrint();
    void print();

    void area(const QString& id, int x, int y, int w, int h, const QString& file = QString());
    void text(const QString& text, int x, int y, int px, int margin, int r, int g, int b);

    StampListRows::Twin twin;
    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    int lastPage = 0;
    int currentPage = 0;
    QList<QStringList> rows; // display rows, in order
    QList<QStringList> scratch; // the stored rows while the display rows are built
    bool enabledPrint = false;
};
