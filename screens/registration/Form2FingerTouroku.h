#pragma once

#include "FingerEnrolment.h"
#include "RegistrationListPage.h"

#include <QMap>
#include <QObject>
#include <QString>

class FingerModule;
class MyLabel;

// Finger vein registration (page 19): the employees of one group, twenty a
// page; a touched name enrols two fingers, each captured once, or deletes the
// employee's registration. The first capture waits on the sensor as the test
// template, so the sensor's identification refuses the same finger as the
// second one; a saved registration is one finger table row and two templates
// on the sensor.
//
// Each placement holds the scheduler until its result. A result counts only
// while it is awaited and answers the latest request; one that comes after
// the box was closed, or after a newer request, is dropped.
class Form2FingerTouroku : public QObject, public RegistrationListPage<Form2FingerTouroku>
{
    Q_OBJECT
public:
    struct UserFingerData {
        int userID = 0;
        bool loaded = false;
        QString name;
        QString fingerID;
    };

    Form2FingerTouroku(QObject* parent, QString groupCode);
    ~Form2FingerTouroku() override;

    // For tests: what the screen holds.
    bool isActive() const { return active; }
    bool isArmed() const { return armed; }
    int step() const { return enrolStep; }
    int selectedUser() const { return selectedUserID; }
    const EmployeeList& employees() const { return list; }
    UserFingerData record(int userID) const { return cache.value(userID); }

public Q_SLOTS:
    void detectFinger(int ret, int status);
    void onConfirm(int ret, int id);
    void receaveData(int ret, char* data);
    void clickMyLabel(MyLabel* obj, QString id);

private:
    friend class RegistrationListPage<Form2FingerTouroku>;
    using Record = UserFingerData;
    static constexpr QString UserFingerData::*IdField = &UserFingerData::fingerID;
    static constexpr bool (*IsRegistered)(const QString&) = &FingerEnrolment::isRegistered;
    static constexpr bool (*ReadStoredId)(int, QString*) = &DBMaster::getFingerIDByUserID;
    static RegistrationTexts texts();

    enum class Awaiting { Nothing, Identification, Capture };

    void setBgBackButton();
    // The registration count, in the full drawing alone.
    void setFullDrawingItems();

    void showFingerTouch(QString name);
    void showFingerTouch2(QString name);
    void showFingerChange(QString name);
    void showFingerChange2(QString name);
    void showFingerAction(QString name);
    void showFingerSave(QString name);
    void showFingerCaution(QString name);
    void showFingerDelete();

    void tryShowPopup(QString id);
    void moveTo(int page);
    void trySave();
    void tryDelete();
    void saved(bool ok, const QString& fingerID);

    // Nothing is awaited any more: the hold goes.
    void stopAwaiting();
    // A result that answers nothing awaited, or an older request.
    bool isStale(Awaiting kind, int* outstanding);

    FingerModule* finger = nullptr;

    QMap<int, UserFingerData> cache;
    int enrolStep = 0;
    Awaiting awaiting = Awaiting::Nothing;
    int identificationsOut = 0;
    int capturesOut = 0;

    QString selectedFingerID;
    int level1 = 0;
    QString template1;
    int level2 = 0;
    QString template2;
};
