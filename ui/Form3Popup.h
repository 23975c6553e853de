#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The modal message boxes. Each operation draws one box over the screen that
// is shown (Clear, the box's items, FadeIn: no New, so the screen's touch
// areas stay live beneath it) and returns at once. The pressed button comes
// back as "Pop_..." through MyLabel::clicked; the calling screen ends the box
// by redrawing itself.
class Form3Popup : public QObject
{
    Q_OBJECT
public:
    static void showError(QString l1, QString l2, QString l3);
    static void showErrorBrown(QString l1, QString l2, QString l3);
    static void showInfo(QString l1, QString l2, QString l3);
    static void showYesNo(QString l1, QString l2, QString l3);
    static void showYesNoDelete(QString l1, QString l2, QString l3);
    static void showYesNoLeftAdjust(QString l1, QString l2, QString l3);
    static void showErrorYesNoLeftAdjust(QString l1, QString l2, QString l3);
    static void showCardAction(QString name, QString l1, QString l2, QString l3);
    static void showCardInfo(QString name, QString l1, QString l2, QString l3);
    static void showCardYesNo(QString name, QString l1, QString l2, QString l3);
    static void showCardTouch(QString title, QString name, QString l1, QString l2, QString l3);
    // lines[0] is the heading, lines[1] to [7] the left column, the rest the
    // right column. A shorter list shows what it holds.
    static void showInfoLarge(QStringList lines);
    static void showConnecting();

    static void showErrorBase(QString l1, QString l2, QString l3, int r, int g, int b);
    static void showYesNoBase(QString l1, QString l2, QString l3, QString yesId);
    static void setFrame(QString frame, QString title, QString l1, QString l2, QString l3,
        QString l4, int r, int g, int b);
    static void setFrameLarge(QString frame, QString title, QStringList lines);
    static void setMessage(
        QString text, short x, short y, float px, float margin, float r, float g, float b);
    static void setButton(QString id, short x, short y);
    static void setButtonImage(short x, short y);
    static void setName(QString name);

private:
    static void setImage(const QString& file, short x, short y);
    static void setLeftAdjusted(const QString& l1, const QString& l2, const QString& l3);
    // The start of a box: the overlay cleared, the frame with its title and
    // lines in black. The buttons follow; FadeIn shows the box.
    static void openBox(const QString& frame, const QString& title, const QString& l1 = QString(),
        const QString& l2 = QString(), const QString& l3 = QString(),
        const QString& l4 = QString());
    // The same for a card box: the lines one row down, below the name.
    static void openCardBox(const QString& frame, const QString& title, const QString& name,
        const QString& l1, const QString& l2, const QString& l3);
    // A button with the OK picture.
    static void setOkButton(const QString& id, short x, short y);
    static void setYesNoButtons(const QString& yesId);
    static void showLeftAdjustedYesNo(
        const QString& frame, const QString& l1, const QString& l2, const QString& l3);
};
