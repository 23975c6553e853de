#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The stamp buttons of "../DB/panel.db" (table `panel`): the clock screen's
// two designs, the lunch-box menu, the work-category and reason pick lists and
// the two time items; the fixed four-button panel; and the stamp-kind
// predicates that classify a kind or a selection of buttons.
//
// A button code is four characters: screen digit, page digit, two-digit
// position ("0105"); it keeps its leading zeros and is never a number.
class DBPanel : public QObject
{
    Q_OBJECT
public:
    // gamen_code values.
    enum GamenCode : int {
        Gamen0 = 0, // clock screen, first design
        Gamen1 = 1, // clock screen, second design
        GamenBento = 2, // lunch-box menu
        GamenKinku = 3, // work-category pick list
        GamenJiyuu = 4, // reason pick list
        GamenJikan = 5, // time items "5000" and "5001"
    };

    // One button as the clock screen and its popups handle it.
    struct PanelItem {
        QString button_code;
        int gamen_code = 0;
        int page_code = 0;
        int pos_code = 0;
        int kubun = 0;
        QString name;
        QString touch_caption;
        bool need_mastercard = false;
        bool need_mastercard_copy = false;
    };

    // One position of a category grid; a filler has an empty kind and name.
    struct JiyuuItem {
        QString kubun;
        QString name;
        bool need_mastercard = false;
    };
    struct KinkuItem {
        QString kubun;
        QString name;
        bool need_mastercard = false;
    };

    // One button of a downloaded panel, as setPanel takes it.
    struct PanelButton {
        QString code;
        int kubun = 0;
        QString name;
        int needMastercard = 0;
        QString touchCaption;
    };

    explicit DBPanel(QObject* parent = nullptr);
    ~DBPanel() override;

    // (0, 1, 5) gives "0105".
    static QString toButtonCode(int gamen, int page, int pos);

    // Stores one button; the code is normalised to at least four digits and
    // screen, page and position are taken from its digits.
    static bool setPanel(
        QString code, int kubun, QString name, int needMastercard, QString touchCaption);
    static bool deleteAllPanel();
    // Replaces the whole table in one transaction: readers see the old panel
    // or the new one, and on any failure the old panel stays.
    static bool replaceAllPanel(const QList<PanelButton>& buttons);

    // Screens 0 and 1 from the table; every other code gets the fixed panel.
    // Entries of the same code are overwritten, others stay.
    static bool getPanel(GamenCode gamen, QMap<QString, PanelItem>* panel, bool cutName);
    static bool getPanelGamen12(GamenCode gamen, QMap<QString, PanelItem>* panel, bool cutName);
    static bool getPanelGamen3(QMap<QString, PanelItem>* panel);

    // The category grids, appended as pages of ten positions with fillers:
    // the button at page p, position n lands at index 10 * p + n.
    static bool getJiyuus(QList<JiyuuItem>* list);
    static bool getKinkus(QList<KinkuItem>* list);
    static bool existsJiyuu();
    static bool existsKinku();

    static bool getJikanKomoku(QString code, int* kubun, QString* name, int* needMastercard);
    static bool getCodeByBentoParam(GamenCode gamen, int page, int kubun, QString* code, int* pos);
    static bool getNameByKinkuCode(int kubun, QString* name);
    static int getPanelCount(); // 0 when the query fails

    // Kind classes of the panel (narrower than the business-date rule's).
    static bool isShukinKubun(int kubun); // 1, 11, 302, 4000-4999
    static bool isTaikinKubun(int kubun); // 102, 112, 114, 303, 7000-7999
    static bool isJiyuuKubun(int kubun); // 2001-2999
    static bool isJiyuuKubunExcept(int kubun); // not a reason
    static bool isBentoKubun(int kubun); // 500-599
    static bool isPageMoveKubun(int kubun); // 601, 602

    // True when any selected button's kind is in the class; stops at the
    // first that is, logging each one it looks at.
    static bool isShukinKubun(QList<PanelItem> items);
    static bool isTaikinKubun(QList<PanelItem> items);
    static bool isJiyuuKubun(QList<PanelItem> items);
    static bool isJiyuuKubunExcept(QList<PanelItem> items);
    static bool isBentoKubun(QList<PanelItem> items);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows);
    template <typename Item> static bool getGrid(GamenCode gamen, QList<Item>* list);
    static bool anyOf(const QList<PanelItem>& items, bool (*predicate)(int));
};
