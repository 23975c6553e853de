#pragma once

#include "DBAlert.h"
#include "DBPanel.h"
#include "Form3PopAlart.h"
#include "LabelItemList.h"
#include "PageRegistry.h"
#include "PageSwitchboard.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

class ChimeModule;
class CloudAPI;
class CloudWarker;
class FingerModule;
class ICCardModule;
class Keypad;
class MagCardModule;
class MyLabel;
class MyTimer;
class QTimer;
class VeltoAPI;
class VeltoWarker;

// The application controller, made once by main() and never deleted: it wires
// the display client, the identification sources and the scheduler to its
// slots, shows the start-up screen while Cloud and Velto mode download their
// data, draws the clock screen with its stamp buttons, turns identifications
// into stored stamps, runs the scheduled duties and switches between screens
// by page code (PageSwitchboard; the screens are its QObject children).
//
// Display states (formActive): 0 another screen, a popup, the keypad or the
// start-up screen owns the display; 1 the clock screen was rebuilt and waits
// for the GUI server's ready; 2 the clock screen is live. Identifications and
// touches act only at 2, or while a confirmation popup is up (allowCardTouch).
class Form1Clock : public QObject, public PageSwitchboard
{
    Q_OBJECT
public:
    // Longest wait for the GUI server's ready after the clock screen was
    // rebuilt; past it the screen is taken as live all the same.
    static constexpr int ReadyWaitMs = 5000;

    // The clock-screen design ("時計画面"): 2 is the large four-button screen.
    enum GamenMode { Gamen0 = 0, Gamen1 = 1, Gamen2 = 2 };

    // A lunch-box button of the clock screen's menu.
    struct BentoItem {
        QString buttonCode;
        int pageCode = 0; // order window 0 to 3
        int position = 0;
        int kind = 0;
        QString name;
        QString caption;
        int column = 0; // position % 4
        int row = 0; // position / 4
    };

    explicit Form1Clock(QObject* parent = nullptr);
    ~Form1Clock() override;

    // --- Page switchboard -------------------------------------------------------
    void movePage(int pageCode, QObject* from) override;
    void moveToMenu(int pageCode, QObject* from, MenuModes::MenuMode mode) override;
    void moveToShosai(int pageCode, QObject* from, QString item) override;
    void moveToShokai(int pageCode, QObject* from, QString a, QString b) override;
    void moveToAlert(int pageCode, QObject* from) override;
    void returnPage(QObject* from, bool keepLock) override;
    void changeSettings() override;
    void setClockModoriTimer() override;
    void stopClockModoriTimer() override;

    // --- Seams ---------------------------------------------------------------------
    // The cloud clients and their proxies; by default the process-wide ones of
    // the operating mode, taken when first needed. Tests put a recording
    // client behind a proxy of their own. Null pointers restore the default.
    static void setCloudClients(CloudWarker* cloudProxy, CloudAPI* cloudClient);
    static void setVeltoClients(VeltoWarker* veltoProxy, VeltoAPI* veltoClient);
    // The proxies in use, for the screens that send to the attendance
    // services: the installed ones, else the process-wide ones.
    static CloudWarker* cloudProxyInUse();
    static VeltoWarker* veltoProxyInUse();
    // The clients in use behind them, for what the main thread may read of
    // a client (its key).
    static CloudAPI* cloudClientInUse();
    static VeltoAPI* veltoClientInUse();
    // How the daily reboot ends the process (by default at once, with the
    // code); tests record it instead.
    using ExitHandler = void (*)(int code);
    static void setExitHandler(ExitHandler handler);

    // --- Lunch boxes, shared with the ordering screen ---------------------------
    // time_t of today's local midnight: the order date of today's orders.
    static unsigned int GetToday();
    // The name of whoever closed the window of that date; empty when it is
    // open, was closed by its deadline (user 0) or the closer is unknown.
    static QString GetClosedUserName(int orderDate, int window);
    // Prints the meal ticket of one order (the layout of "食券のフォーマット",
    // read now): true when the printer took every copy and reported no error.
    // A printer that is missing, or reports cover open, paper out or nothing
    // before the ticket, prints nothing.
    static bool printBento(const QDate& orderDate, int userID, const QString& userName,
        const QStringList& items, int copies);

public Q_SLOTS:
    void dispClockParts();
    void onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    void detectFinger(int ret, int status);
    void uploadFinger(int cnt, int max);
    void readyVellum();
    void stateReset();
    void clickMyLabel(MyLabel* obj, QString id);
    void clickLongMyLabel(MyLabel* obj, QString id);
    void recvAllUpdateFinish(int ret, QString option);
    void recvApiInfo(int ret, QString info);
    void timeoutHandlerUraMenu();
    void timeoutHandlerHvxLock();
    void timeoutHandlerClockModori();
    void timeoutHandlerTouchYusen();
    void timeoutHandlerDaiichiModori(bool update);
    void timeoutHandlerFukusuKubun();
    void timeoutHandlerCardValidTime(bool update);
    void timeoutHandlerShukinMukou(bool enabled);
    void timeoutHandlerShukinMode(bool enabled, bool update);
    void timeoutHandlerTaikinMode(bool enabled);
    void timeoutDataRequest(bool shotFlag);
    void timeoutBentoClose(int pageCode, QDateTime starttime);
    void timeoutReboot();
    void onTimeoutPopupBentoClose();

private Q_SLOTS:
    void retryBentoClose();

private:
    friend class Form1ClockTestAccess;

    // --- Start-up and settings ----------------------------------------------------
    void loadSettings(bool first);
    void loadTokeiGamen();
    void loadTouchYusen();
    void loadShutaikinMode();
    void loadShutaikinDakokuError();
    void loadKinmuInterval();
    void loadFukusuKubun();
    void drawStartScreen(const QString& text);
    // formActive 1: the clock screen was sent and waits for the ready, at
    // most ReadyWaitMs (checked by the clock's tick).
    void awaitReady();
    void checkReadyWait();
    void registerOwnPages();

    // --- Switchboard --------------------------------------------------------------
    void movePageTo(int pageCode, QObject* from, const PageRegistry::PageArgs& args,
        bool resetFirst, bool logDelete);
    void leaveScreen(QObject* screen);
    void leaveOtherScreens(QObject* keep);
    void connectIdentification(QObject* screen);

    // --- Scheduled duties -----------------------------------------------------------
    void deleteLockFile();
    void deleteUnlockFile();
    void reloadAfterTransfer();
    bool cloudBusy();
    void connectScheduler();

    // --- Stamp categories -------------------------------------------------------------
    DBPanel::PanelItem getKubunCode(QString id);
    DBPanel::PanelItem getPanelItem(int kind);
    static bool findKubunCode(const QList<int>& list, int lo, int hi);
    void clearSelectedKubunList();
    void appendSelectedKubunList(DBPanel::PanelItem item);
    void setLatestSelectedKubun(DBPanel::PanelItem item);
    void selectPanel(DBPanel::PanelItem item);
    void selectPanelMulti(DBPanel::PanelItem item);
    void resetSelectedKubunList(bool clear, DBPanel::PanelItem item);

    // --- Stamp recording ----------------------------------------------------------------
    void trySaveDakoku(int userID, QString userName);
    bool saveDakoku(int userID, QString userName, QDateTime now, QString* err);
    void setDakokuCapacityLevel(unsigned int unsent);
    void loadDakokuCapacityLevel();
    void tryInputDataCard();
    void tryChangeMode();
    void confirmOnInfoLine(const QString& text);

    // --- Messages and popups ---------------------------------------------------------------
    bool appendDakokuError(int userID, int kind, QString* text);
    void appendKinmuInterval(int kind, QString* text);
    bool appendShinsei(int userID, QString* text);
    bool appendAlertMessage(
        int userID, int kind, QList<Form3PopAlart::AlertMessage>* list, QList<DBAlert::AlertItem>* shown);
    bool appendDemoError(int userID, int kind, QList<Form3PopAlart::AlertMessage>* list);
    void showPopAlert(int option, QString name, QString frame, QString message);
    void showPopAlert(int option, QString name, QString frame,
        QList<Form3PopAlart::AlertMessage> lines,
        QList<DBAlert::AlertItem> alertsShown = QList<DBAlert::AlertItem>());
    void showError(QString message);
    void playPrintImpairedSound(int kind);
    void dropPopAlart();

    // --- Lunch boxes -------------------------------------------------------------------------
    void loadBento();
    bool checkActiveSaveBento(int kind);
    bool canSaveBento();
    void tryPrintAndSaveBento(int userID, QString userName);
    bool saveBento(int userID, QString userName, bool printed);
    void showPopupBento(QString title, QString line1, QString line2);
    void selectPanelBento(DBPanel::PanelItem item);
    // "受付時間外です": the lunch-box selection is dropped with the NG buzzer.
    void refuseBentoOutsideHours();

    // --- Layout, panels, menu ------------------------------------------------------------------
    void loadPanels(GamenMode mode);
    void initPageCodeList();
    void setBackPicture();
    void setPanelParts();
    void setTokeiTouchTable();
    static QString toTouchTableID(int column, int row);
    void setTokeiPanels(int page);
    void setTokeiPanel(int x, int y, int kind, QString name, bool enabled, bool selected);
    void setTokei3Panels();
    void setMenuParts();
    void resetPanel();
    void flipPanelNext();
    void flipPanelPrevious();
    static bool isPanelFlip(int kind);

    // --- Redraw ------------------------------------------------------------------------------------
    void setInfo();
    void setMessageBoard();
    void setLogRecord(short x, short y);
    void updateScreen();
    void rebuildClockScreen(bool withInfo);
    void addPicture(int x, int y, const QString& file);
    void addText(const QString& text, int x, int y, int px, int margin, int r, int g, int b);

    // --- Touches ---------------------------------------------------------------------------------------
    void showKeypad();
    void onMenuButton(int number);
    // One step of the hidden menu's corner gesture: taken when the gesture
    // stands at `expected`, else the gesture starts again.
    void stepUraMenu(int expected, int beepMs);

    // --- Fields, in the order of the controller's description ---------------------------
    bool transferLocked = false;
    QDateTime transferLockTime;
    bool ntpStarted = false;
    bool settingsChanged = true;
    // The service clients' generation of downloaded data the settings were
    // last reloaded for (DownloadedData).
    int downloadedGeneration = 0;
    GamenMode gamenMode = Gamen0;
    int clockFormat = 1;
    int dakokuDisplay = 0;
    QString shukinMukouText;
    bool touchYusen = false;
    bool shutaikinModeOn = false;
    int shutaikinMode = 0;
    DBPanel::PanelItem presetShukin;
    DBPanel::PanelItem presetTaikin;
    DBPanel::PanelItem presetShutaikin;
    bool dakokuErrorCheck = false;
    bool fukusuKubun = false;
    bool kinmuInterval = false;
    int kinmuIntervalMinutes = 0;
    int uraMenuStep = 0;
    ICCardModule* icCard = nullptr;
    MagCardModule* magCard = nullptr;
    FingerModule* finger = nullptr;
    bool allowCardTouch = false;
    int formActive = 0;
    qint64 readyWaitSince = 0; // monotonic milliseconds
    int lastUserID = -1;
    int lastKubun = -1;
    QObject* currentForm = nullptr;
    Form3PopAlart* popAlart = nullptr;
    MyLabel* myLabel = nullptr;
    MyTimer* myTimer = nullptr;
    CloudWarker* cloudWarker = nullptr;
    VeltoWarker* veltoWarker = nullptr;
    ChimeModule* chime = nullptr;
    Keypad* clockKeypad = nullptr;
    int dakokuCapacityMax = 50000;
    int dakokuCapacityLevel = 0;
    int lastSecond = 0;
    QTimer* clockTimer = nullptr;
    QMap<QString, DBPanel::PanelItem> panelMap;
    QList<int> pageCodeList;
    int panelPage = 0;
    QList<DBPanel::PanelItem> selectedKubunList;
    DBPanel::PanelItem latestSelectedKubun;
    DBPanel::PanelItem pendingKubun;
    QList<BentoItem> bentoList;
    bool shukinMukou = false;
    bool shukinModeActive = false;
    bool taikinModeActive = false;
    QString infoText;
    QTimer* bentoPopupTimer = nullptr;
    int activeBentoWindow = 0;
    bool activeBentoWindowClosed = false;

    // Settings of the still part of the screen, read at each full settings
    // load (every change reaches the screen through one) rather than at
    // every redraw: the menu slots, the demo alarm area, the wired network.
    QList<int> menuSlotValues;
    bool demoAlertArea = false;
    bool wiredNic = true;

    // Lunch-box closes that failed, retried at every scheduler tick until
    // they succeed: (window, window start).
    QList<QPair<int, QDateTime>> pendingBentoCloses;
    QTimer* bentoCloseRetryTimer = nullptr;

    LabelItemList item;
};
