#pragma once

#include "Form5KanriShosai.h"

// The keypad page of the contactless card menu (page 47): the switch
// "非接触カードの登録" (item "02"), which offers card registration in the
// pop-up menu.
class Form5Kanri1Shosai : public Form5KanriShosai
{
    Q_OBJECT
public:
    Form5Kanri1Shosai(QObject* parent, QString id);

protected:
    QString getTitle(QString id) override;
};
