#pragma once

#include "StampListScreen.h"

// The personal stamp list (page 3): the employee's newest 200 stamps of any
// date, with the date, the time and the stamp's name.
class Form2Dakoku : public StampListScreen
{
    Q_OBJECT
public:
    Form2Dakoku(QObject* parent, QString userID);
    ~Form2Dakoku() override;

    static QString setFgDays(const QDateTime& date);

protected:
    QList<QStringList> readStamps() override;
    void setBgTitle() override;
    void setBgName() override { setBgUserName(); }
    QString printTitle() const override { return QStringLiteral("個人別打刻照会"); }
    QString printSub() const override { return QString(); }
    QString printName() const override { return userName; }
    QString printSetting() const override { return QStringLiteral("個人別打刻照会印刷"); }
    QString backgroundPicture() const override { return QStringLiteral("../Parts/打刻照会/背景個人.png"); }

private:
    void setBgUserName();

    QString userID;
    QString userName;
};
