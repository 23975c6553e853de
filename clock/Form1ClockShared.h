#pragma once

// What the files of Form1Clock share: setting reads with a default, the
// transfer marker files, the clock-screen layout per design, the
// identification frames and the cloud clients in use. Private to the clock
// library.

#include <QString>

class CloudAPI;
class CloudWarker;
class VeltoAPI;
class VeltoWarker;

namespace form1clock
{

QString L(const char* text);
QString tf(bool b);

// A setting read with a default for a row that cannot be read.
int settingOr(const char* jname, int fallback);
int settingOr(const QString& jname, int fallback);

extern const char* const kLockFile;
extern const char* const kUnlockFile;
extern const char* const kFingerUpdateFile;

// Where the clock screen draws, per design (0, 1, 2).
struct Point {
    int x;
    int y;
};
struct FaceLayout {
    Point date, ampm, hourTens, hourOnes, colon, minuteTens, minuteOnes;
    int shift24;
    Point antenna12, antenna24, comm12, comm24, infoFrame, infoText, lineIcon;
};
extern const FaceLayout kFace[3];

// First row y and rows of the stamp grid of designs 0 and 1.
int firstRowY(int design);
int gridRows(int design);

// The identification popups' frames.
QString identificationFrame(int pageCode);

// The cloud clients of the operating mode, or those a test installed.
CloudWarker* cloudProxy();
CloudAPI* cloudClient();
VeltoWarker* veltoProxy();
VeltoAPI* veltoClient();

// Ends the process for the daily reboot, as the installed handler says.
void exitProcess(int code);

} // namespace form1clock
