#pragma once

#include "WorkInquiryScreen.h"

#include <QList>
#include <QString>
#include <QStringList>

// The daily work inquiry (page 6 outside Velto mode): one business date's
// records of a group's employees (or every employee for group "-1"), one
// employee a row, ten rows a page; the error view narrows the list to the
// employees whose day does not pair up.
class Form2Hibetsu3Shoukai : public WorkInquiryScreen
{
    Q_OBJECT
public:
    Form2Hibetsu3Shoukai(QObject* parent, QString date, QString groupCode);
    ~Form2Hibetsu3Shoukai() override;

protected:
    Row rowAt(int row) const override;
    void loadPageRecords() override { loadDakokuDataPage(false); }
    void setBackground() override;
    void setFgRowLabels() override { setFgUsers(); }
    void tryMovePage(QString id) override;
    void moveToBack() override;
    void tryUpdateScreen() override;
    bool isMoveId(const QString& id) const override;
    QString printTitle() const override;
    QString printSub() const override;
    QString printName() const override;
    bool printPermitted() const override;
    QList<Row> printRows() const override;
    int correctionDate(const DakokuData&) const override { return date; }

private:
    void loadSettings();
    void loadGroupExists();
    void loadUserList();
    void removeNormalUserList();
    void loadDakokuDataPage(bool allRows);
    void setBgImage();
    void setBgTitle();
    void setBgDateTitle();
    void setBgBackButton();
    void setBgBackButtonAfterError();
    void setBgActionButton();
    void setBgGroupName();
    void setFgUsers();
    void openErrorView();

    int date = 0; // local midnight of the inquiry date
    QString dateText; // "yyyyMMdd"
    QString dateTitle;
    bool groupsExist = false;
    QString groupCode;
    QString groupName;
    QList<QStringList> users; // user id, name
    int userCount = 0;
    bool errorView = false;

    bool enabledPrint = false; // "日別勤務照会印刷"
    bool enabledError = false; // "日別勤務エラー照会"
    bool enabledErrorPrint = false; // "日別勤務エラー照会印刷"
};
