/*
 * Puts a downloaded firmware image in place as firm.bin, either decoded from a Cloud reply or
 * copied from a plain download. Both ways write to firm.bin.new, sync it to disk, and hand it to
 * checkAndPlace(), which verifies the file by reading it back and renames it. The failure paths
 * after writing has begun remove the temporary file, so firm.bin only ever receives an image that
 * passed the check. Progress goes out through the caller's hooks, each of which may be empty.
 */
#include "FirmwareInstall.h"

#include "FirmFileConverter.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The download lies in /tmp, where anyone may place a link: opened only as a
// plain file, never through a link.
bool openDownload(QFile* file)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. The type is then
    // asked of the open descriptor, not of the path, so the file checked is the very one that is
    // read.
    const QByteArray path = QFile::encodeName(FirmwareInstall::downloadPath());
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // From a successful open on, the QFile owns the descriptor and closes it.
    return file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// Removing first means the image goes into a newly created file and not into whatever already bore
// that name.
bool openTemp(QFile* file)
{
    QFile::remove(FirmwareInstall::tempPath());
    file->setFileName(FirmwareInstall::tempPath());
    return file->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// The written image reaches the disk before it may take firm.bin's place.
bool closeSynced(QFile* file)
{
    // flush() hands QFile's own buffer to the system and fsync() brings it to the disk; in the
    // other order the buffered tail would miss the sync. The file is closed even when either
    // fails.
    const bool flushed = file->flush() && ::fsync(file->handle()) == 0;
    file->close();
    return flushed;
}

// Expects the temporary file to be closed and synced. On either failure it is removed and the
// result is CheckFailed.
FirmwareInstall::Outcome checkAndPlace(
    qint64 size, const QString& md5Hex, const FirmwareInstall::Hooks& hooks)
{
    QFile temp(FirmwareInstall::tempPath());
    bool passed = false;
    if (temp.open(QIODevice::ReadOnly)) {
        int chunks = 0;
        passed = FirmFileConverter::verify(temp, size, md5Hex, [&] {
            if (hooks.chunk)
                hooks.chunk();
            DBG_LOG << "Check:" << ++chunks;
        });
        temp.close();
    }
    if (!passed) {
        ERR_LOG << "ファームイメージ異常: サイズかMD5が通知と一致しない";
        QFile::remove(FirmwareInstall::tempPath());
        return FirmwareInstall::CheckFailed;
    }
    // One step: firm.bin is the old image, none, or the whole new one.
    if (std::rename(QFile::encodeName(FirmwareInstall::tempPath()).constData(),
            QFile::encodeName(FirmwareInstall::imagePath()).constData())
        != 0) {
        ERR_LOG << "ファームイメージ 配置失敗";
        QFile::remove(FirmwareInstall::tempPath());
        return FirmwareInstall::CheckFailed;
    }
    return FirmwareInstall::Installed;
}

} // namespace

// Clears an image whose writing or check was cut short; firm.bin itself is not touched.
void FirmwareInstall::removeLeftover()
{
    if (QFile::remove(tempPath()))
        IFO_LOG << "途中のファームイメージを削除";
}

QString FirmwareInstall::imagePath()
{
    return hxPath(QStringLiteral("/HVX/var/fwup/firm.bin"));
}

QString FirmwareInstall::tempPath()
{
    return hxPath(QStringLiteral("/HVX/var/fwup/firm.bin.new"));
}

QString FirmwareInstall::downloadPath()
{
    return hxPath(QStringLiteral("/tmp/cloudrecv.tmp"));
}

// ConvertFailed covers everything up to the synced temporary file, CheckFailed what comes after.
// The reply file is left in place in both cases.
FirmwareInstall::Outcome FirmwareInstall::fromCloudReply(
    qint64 size, const QString& md5Hex, const Hooks& hooks)
{
    QFile reply;
    if (!openDownload(&reply)) {
        ERR_LOG << "一時ファームファイル オープン失敗";
        return ConvertFailed;
    }
    QFile temp;
    FirmFileConverter::Hooks convertHooks;
    convertHooks.chunk = [&](qint64 taken, qint64 total) {
        if (hooks.chunk)
            hooks.chunk();
        DBG_LOG << "Convert:" << taken << total;
    };
    convertHooks.betweenChunks = hooks.betweenChunks;
    // convert() calls this only for a reply with result 0 and firmware data, so a refused reply
    // leaves the existing firm.bin alone. From here until the rename there is no firm.bin.
    const auto openImage = [&]() -> QIODevice* {
        // The reply carries an image: the old one goes.
        QFile::remove(imagePath());
        if (!openTemp(&temp))
            return nullptr;
        if (hooks.started)
            hooks.started();
        return &temp;
    };
    QString why;
    const int result = FirmFileConverter::convert(reply, openImage, convertHooks, &why);
    reply.close();
    // temp is not open when convert() stopped before opening the image or the opening failed.
    // After a failed conversion it is still closed here, before its removal.
    const bool written = temp.isOpen() && closeSynced(&temp);
    if (result != 0 || !written) {
        ERR_LOG << (result != 0 ? why : QStringLiteral("ファームファイル 書込み失敗"));
        QFile::remove(tempPath());
        return ConvertFailed;
    }
    return checkAndPlace(size, md5Hex, hooks);
}

FirmwareInstall::Outcome FirmwareInstall::fromDownload(
    qint64 size, const QString& md5Hex, const Hooks& hooks)
{
    // Unlike the Cloud way, the old image goes at once, even if the download then cannot be
    // opened.
    QFile::remove(imagePath());
    QFile download;
    QFile temp;
    bool copied = openDownload(&download) && openTemp(&temp);
    if (copied && hooks.started)
        hooks.started();
    while (copied) {
        const QByteArray chunk = download.read(FirmFileConverter::ChunkBytes);
        if (hooks.chunk)
            hooks.chunk();
        // An empty chunk means either the end or a read error; atEnd() tells them apart, so a copy
        // cut short by an error is not taken as complete.
        if (chunk.isEmpty()) {
            copied = download.atEnd();
            break;
        }
        copied = temp.write(chunk) == chunk.size();
    }
    download.close();
    copied = copied && closeSynced(&temp);
    if (!copied) {
        ERR_LOG << "ファームファイル 移動失敗";
        QFile::remove(tempPath());
        return CheckFailed;
    }
    // The download has moved to the firmware folder.
    QFile::remove(downloadPath());
    // The download is already gone at this point, so a failed check means downloading again.
    return checkAndPlace(size, md5Hex, hooks);
}
