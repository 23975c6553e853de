#pragma once

#include "DBPanel.h"
#include "LabelItemList.h"
#include "WorkRecords.h"

#include <QList>
#include <QObject>
#include <QString>

class Keypad;
class MyLabel;

// What the personal and the daily work inquiry share: the table of records in
// two column sets, the three input states (screen active, keypad active, all
// inactive under a box), the redraw sequences and the touch dispatch. The two
// screens supply their rows, their background, their page moves and their
// way back.
class WorkInquiryScreen : public QObject
{
    Q_OBJECT
public:
    using DakokuData = WorkRecords::DakokuData;
    using FgItem = WorkRecords::FgItem;

    ~WorkInquiryScreen() override;

public Q_SLOTS:
    void clickMyLabel(MyLabel* label, QString id);

protected:
    WorkInquiryScreen(QObject* parent, WorkRecords::Twin twin);

    // One row of the current page as the screen sees it.
    struct Row {
        bool present = false;
        QString rowKey; // the records' row key
        QString userId;
        int date = 0; // business date, time_t of local midnight
        QString label; // what the row label shows
    };
    virtual Row rowAt(int row) const = 0;
    // Loads the records of the current page's rows; every foreground draw starts here.
    virtual void loadPageRecords() = 0;
    virtual void setBackground() = 0;
    virtual void setFgRowLabels() = 0;
    virtual void tryMovePage(QString id) = 0;
    virtual void moveToBack() = 0;
    virtual void tryUpdateScreen() = 0;
    // Ids of the screen's own buttons that go to tryMovePage besides "Act_*".
    virtual bool isMoveId(const QString& id) const;

    // The category lists and the two time items, read at construction.
    void loadCategories();
    void loadTimeItems();
    void createKeypad(bool masterCardFlg);

    void activate();
    void deactivateAll();
    void setForeground();
    void setFgColumns();
    void setFgItems();
    void appendFgItems(QString id, int kind, int column, int row, const QString& touchId);
    void setFgItem(QString id);
    void setBgActionButtons();
    void updateScreenNew();
    void updateScreen();
    void updateScreenFade();

    // The screen under an error box; the box's button redraws it.
    void showError(QString message);

    // A cell was tapped while the screen was active: `id` is the touch id.
    void tryShowKeypad(QString id);

    // Helpers of the drawing steps.
    void picture(int x, int y, const QString& file);
    void area(const QString& id, int x, int y, int w, int h, const QString& file = QString());
    void text(const QString& text, int x, int y, int px, int margin, int r, int g, int b);

    bool active = true;
    MyLabel* myLabel = nullptr;
    LabelItemList item;
    Keypad* keypad = nullptr;
    bool keypadShown = false;

    WorkRecords records;
    int lastPage = 0;
    int currentPage = 0;
    int firstPage = 0;
    int columnSet = 0;
    QList<DBPanel::KinkuItem> kinkus;
    QList<DBPanel::JiyuuItem> jiyuus;
    bool existsKinku = false;
    bool existsJiyuu = false;
    QString selectedId; // cell id under correction, "" for none
    DakokuData editing;
    bool masterCard = false;

    QString timeItemName1;
    QString timeItemName2;
    int timeItemKind1 = 0;
    int timeItemKind2 = 0;
    int timeItemMaster1 = 0;
    int timeItemMaster2 = 0;
};
