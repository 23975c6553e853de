#pragma once

#include "DBDakoku.h"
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
    // A card or finger identified while the screen is open: a master card
    // gives the right to correct, anything else sounds the NG buzzer.
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void detectFinger(int ret, int status);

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

    // What a receipt of the screen holds: its title, the header's date text
    // (empty: today), the name field, whether printing is permitted now (a
    // refusal logged), and the rows to print.
    virtual QString printTitle() const = 0;
    virtual QString printSub() const = 0;
    virtual QString printName() const = 0;
    virtual bool printPermitted() const = 0;
    virtual QList<Row> printRows() const = 0;
    // The business date a correction of a cell is tested against: the
    // daily inquiry's own date, the personal inquiry's row.
    virtual int correctionDate(const DakokuData& record) const = 0;

    // The category lists and the two time items, read at construction.
    void loadCategories();
    void loadTimeItems();
    void createKeypad(bool masterCardFlg);
    // Connects the touches, the three readers' identifications and the
    // finger placements.
    void connectInputs();

    void activate();
    void deactivateAll();
    // The paging keys between firstPage and lastPage (`towardLast` is the one
    // that turns toward lastPage, the other turns back) and "Act_Left" and
    // "Act_Right" between the two column sets; false when the key would
    // leave the range.
    bool turnPage(const QString& id, const QString& towardLast);
    // A turn redraws the whole screen; a refused one sounds NG.
    void finishMove(bool moved);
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
    void updateScreenKeypad();
    void activateKeypad();
    void trySave();
    void trySaveKubun(int kind);
    void tryDeleteKubun();
    // Each writes its kind rewrites with it, in one transaction.
    bool saveData(const QList<DBDakoku::KubunChange>& rewrites = {});
    bool deleteData(const QList<DBDakoku::KubunChange>& rewrites = {});
    // The edited cell shows no stamp: a cancellation there has nothing to name.
    bool isEmptyCell() const;
    bool isOutOfRange() const;
    // The kind rewrites that number the going-out and re-entry stamps of the
    // saved cell's row, with that cell as the save leaves it.
    QList<DBDakoku::KubunChange> renumberGaishutsuSainyuuKubun(const DakokuData& saved) const;
    // A write the store refused: the page as the store holds it, under a box.
    void refuseWrite();
    QString rowKeyOf(const DakokuData& record) const;

    void tryPrint();
    void showKeypadForPrint();
    void print();

    // Helpers of the drawing steps.
    void picture(int x, int y, const QString& file);
    void area(const QString& id, int x, int y, int w, int h, const QString& file = QString());
    void text(const QString& text, int x, int y, int px, int margin, int r, int g, int b);

    WorkRecords::Twin twin;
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

    // Settings read at construction.
    bool sagyoubetsu = false; // "作業別時間集計"
    bool timeCorrection = false; // "照会画面で時刻修正許可"
    bool timeNeedsMasterCard = false; // "時刻修正の操作制限" (personal only)
    bool kojinTodokede = false; // "個人別届出" (personal only)
    int correctionRange = 0; // "修正データの入力範囲"

    QString timeItemName1;
    QString timeItemName2;
    int timeItemKind1 = 0;
    int timeItemKind2 = 0;
    int timeItemMaster1 = 0;
    int timeItemMaster2 = 0;
};
