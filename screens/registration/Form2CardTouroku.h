#pragma once

#include "RegistrationBox.h"
#include "CardRegistration.h"
#include "RegistrationListPage.h"

#include <QMap>
#include <QObject>
#include <QString>

class CloudWarker;
class ICCardModule;
class MyLabel;
class VeltoWarker;

// Card registration (page 18): the employees of one group, twenty a page; a
// touched name asks for a card, and the card read is stored as the
// employee's, replaced or deleted. In Basic mode the card table is written at
// once; in Cloud and Velto mode the attendance service registers the card
// first (putUserIDm) and the table follows only when it accepted.
//
// While the service's answer is awaited the screen shows the communicating
// panel and takes neither touches nor cards: the answer belongs to the
// employee and card it was sent for.
class Form2CardTouroku : public QObject, public RegistrationListPage<Form2CardTouroku>
{
    Q_OBJECT
public:
    struct UserCardData {
        int userID = 0;
        bool loaded = false;
        QString name;
        QString cardID;
        QString reserve1;
        QString reserve2;
    };

    Form2CardTouroku(QObject* parent, QString groupCode);
    ~Form2CardTouroku() override;

    // For tests: what the screen holds.
    bool isActive() const { return active; }
    bool isArmed() const { return armed; }
    bool isAwaitingService() const { return awaitingService; }
    int selectedUser() const { return selectedUserID; }
    const EmployeeList& employees() const { return list; }
    UserCardData record(int userID) const { return cache.value(userID); }

public Q_SLOTS:
    void clickMyLabel(MyLabel* obj, QString id);
    void onCardTouchRaw(QString id, QString type, QString len);
    void onFinishPutUserIDm(QString resultCode);
    void onFinishPutUserIDm(int resultCode);

private:
    friend class RegistrationListPage<Form2CardTouroku>;
    using Record = UserCardData;
    static constexpr QString UserCardData::*IdField = &UserCardData::cardID;
    static constexpr bool (*IsRegistered)(const QString&) = &CardRegistration::isRegistered;
    static constexpr bool (*ReadStoredId)(int, QString*) = &DBMaster::getCardIDByUserID;
    static RegistrationTexts texts();


    void showCardTouch(QString name);
    void showCardChange(QString name);
    void showCardAction(QString name);
    void showCardSave(QString name);
    void showCardCaution(QString name);
    void showCardDelete();
    void showCloudError(QString resultCode);

    void tryShowPopup(QString id);
    void trySave();
    void tryDelete();
    void trySaveCloud();
    void tryDeleteCloud();
    // Writes the pending card (or "CLEAR") as the selected employee's only
    // card row and resets the selection.
    void storePending(bool deletion);
    // Back to the list, drawn in full and taking touches.
    void showList();

    ICCardModule* icCard = nullptr;
    CloudWarker* cloudWarker = nullptr;
    VeltoWarker* veltoWarker = nullptr;
    int mode = 0;

    QMap<int, UserCardData> cache;
    bool awaitingService = false;
    RegistrationBox::Box box = RegistrationBox::None;

    QString pendingID;
    QString pendingType;
    QString pendingLen;
};
