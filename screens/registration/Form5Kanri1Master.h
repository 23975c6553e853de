#pragma once

#include "Form5KanriMenu.h"

// The contactless card menu (page 46, "非接触カードの設定"): the master cards
// and the data-entry cards (page 48, with their counts) and the switch that
// offers card registration to employees (page 47). In the administrator ring
// between the self-diagnosis menu (52) and the magnetic card layout (49).
class Form5Kanri1Master : public Form5KanriMenu
{
    Q_OBJECT
public:
    Form5Kanri1Master(QObject* parent, MenuMode mode);

    static QString GetTitle(QString id);

protected:
    QString getTitle(QString id) override;
    void createItems() override;
};
