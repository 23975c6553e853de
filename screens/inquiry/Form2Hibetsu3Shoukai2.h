#pragma once

#include "StampListScreen.h"

#include <QDateTime>

// The daily stamp list (page 6 in Velto mode, where the service keeps no
// corrections): the newest 200 stamps of one business date of a group's
// employees, or of every stamp of the date for group "-1".
class Form2Hibetsu3Shoukai2 : public StampListScreen
{
    Q_OBJECT
public:
    Form2Hibetsu3Shoukai2(QObject* parent, QString date, QString groupCode);
    ~Form2Hibetsu3Shoukai2() override;

protected:
    QList<QStringList> readStamps() override;
    void setBgTitle() override;
    void setBgDateTitle() override;
    void setBgName() override { setBgGroupName(); }
    QString printTitle() const override { return QStringLiteral("日別打刻照会"); }
    QString printSub() const override { return QString(dateTitle).remove(QLatin1Char(' ')); }
    QString printName() const override { return groupName; }
    QString printSetting() const override { return QStringLiteral("日別打刻照会印刷"); }
    QString backgroundPicture() const override { return QStringLiteral("../Parts/打刻照会/背景日別.png"); }

private:
    void setBgGroupName();

    QDateTime date;
    QString dateTitle;
    int groupCode = -1;
    QString groupName;
};
