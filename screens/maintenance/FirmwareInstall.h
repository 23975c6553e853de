#pragma once

#include <QString>
#include <functional>

// Puts a downloaded firmware image in place for the updater, so that
// /HVX/var/fwup/firm.bin only ever holds a whole image that matched what its
// service announced: the image is written to a temporary file beside it,
// checked there, and renamed into place only when it passed; every failure
// removes the temporary file. The old image goes once a new one is on its way
// (a reply that carries one, a download to copy).
class FirmwareInstall
{
public:
    enum Outcome {
        Installed, // firm.bin is the checked image
        ConvertFailed, // the stored reply gave no image
        CheckFailed, // the image (or its copy) is not the announced one
    };

    struct Hooks {
        std::function<void()> started; // the image file is open
        std::function<void()> chunk; // one chunk converted, copied or checked
        std::function<void()> betweenChunks;
    };

    // Cloud: the stored SOAP reply /tmp/cloudrecv.tmp decoded.
    static Outcome fromCloudReply(qint64 size, const QString& md5Hex, const Hooks& hooks);
    // Velto: the downloaded file /tmp/cloudrecv.tmp itself.
    static Outcome fromDownload(qint64 size, const QString& md5Hex, const Hooks& hooks);

    // Removes the temporary image a conversion or check cut short left
    // (the terminal switched off, the program killed); called at start.
    static void removeLeftover();

    static QString imagePath();
    static QString tempPath();
    static QString downloadPath();
};
