#pragma once

#include "InquiryDays.h"
#include "WorkInquiryScreen.h"

#include <QList>
#include <QString>

// The personal work inquiry (page 1): one employee's records a day a row, ten
// rows a page from the last day of next month back to the oldest day the
// setting "データ照会日数" reaches, in two column sets.
class Form2Kinmu : public WorkInquiryScreen
{
    Q_OBJECT
public:
    Form2Kinmu(QObject* parent, QString userID);
    ~Form2Kinmu() override;

    const InquiryDays& inquiryDays() const { return days; }

protected:
    Row rowAt(int row) const override;
    void loadPageRecords() override { loadDakokuDataPage(); }
    void setBackground() override;
    void setFgRowLabels() override { setFgDays(); }
    void tryMovePage(QString id) override;
    void moveToBack() override;
    void tryUpdateScreen() override;
    QString printTitle() const override;
    QString printSub() const override;
    QString printName() const override;
    bool printPermitted() const override;
    QList<Row> printRows() const override;
    int correctionDate(const DakokuData& record) const override { return record.date; }

private:
    void loadSettings();
    void loadDaysOfInquiry();
    void loadDakokuDataPage();
    void setBgImage();
    void setBgTitle();
    void setBgBackButton();
    void setBgActionButton();
    void setBgUserName();
    void setFgDays();

    QString userID;
    QString userName;
    InquiryDays days;
    int pastDays = 0;

    bool enabledPrint = false; // "個人別勤務照会印刷"
};
