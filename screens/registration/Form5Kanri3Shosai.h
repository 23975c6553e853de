#pragma once

#include "Form5KanriShosai.h"

// The keypad page of the other administrator settings (page 51), items "03"
// to "08". A saved port restarts the web server on it; a day-change range
// smaller than the present difference of the two day-change times is
// refused.
class Form5Kanri3Shosai : public Form5KanriShosai
{
    Q_OBJECT
public:
    Form5Kanri3Shosai(QObject* parent, QString id);

protected:
    QString getTitle(QString id) override;
    bool saveItem() override;
    bool saveValueShutaikinHigawariJikokusaHanni();
};
