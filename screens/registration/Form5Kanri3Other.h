#pragma once

#include "Form5KanriMenu.h"

// The other administrator settings (page 50, "その他の設定"): the
// administrator password, time correction, the day-change range, the
// clock-in/out mode and the web server's port, as many as the operating mode
// has; each opens its keypad page (51). In the administrator ring between the
// magnetic card layout (49) and the self-diagnosis menu (52).
class Form5Kanri3Other : public Form5KanriMenu
{
    Q_OBJECT
public:
    Form5Kanri3Other(QObject* parent, MenuMode mode);

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
    void createItemsForBasic();
    void createItemsForCloud();
    void createItemsForVelto();
};
