#include "ChirpdTool.h"

#include "CommandRunner.h"
#include "HxRoot.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

const char* const kI2cDevice = "/dev/i2c-0";
const char* const kNormalMarker = "/tmp/buzzer_hwver_normal";
const char* const kOver11Marker = "/tmp/buzzer_hwver_over11";
// The EEPROM reader must answer well within the time the application waits
// for the first beep.
constexpr int EepromWaitMs = 1500;

std::string platformPath(const char* path)
{
    return hxPath(QString::fromLatin1(path)).toLocal8Bit().toStdString();
}

// The DAC's device, opened for one sequence of frames. A development machine
// has a plain file or a FIFO in its place, which has no slave to select:
// there the frames are written as they are.
class DacDevice
{
public:
    DacDevice()
    {
        m_fd = open(platformPath(kI2cDevice).c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return;
        struct stat st {
        };
        const bool i2c = fstat(m_fd, &st) == 0 && S_ISCHR(st.st_mode);
        if (i2c && ioctl(m_fd, I2C_SLAVE, DacSlaveAddress) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~DacDevice()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    DacDevice(const DacDevice&) = delete;
    DacDevice& operator=(const DacDevice&) = delete;

    bool ok() const { return m_fd >= 0; }
    void write(const DacFrame& frame)
    {
        // A failed write only leaves the buzzer silent.
        if (::write(m_fd, frame.data(), frame.size()) < 0)
            return;
    }

private:
    int m_fd = -1;
};

bool regularFileExists(const char* path)
{
    struct stat st {
    };
    return stat(platformPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void createMarker(const char* path)
{
    const int fd
        = open(platformPath(path).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}

// Decided once per terminal and remembered in a marker file.
bool over11Hardware()
{
    if (regularFileExists(kNormalMarker))
        return false;
    if (regularFileExists(kOver11Marker))
        return true;
    const CommandResult r = CommandRunner::run(QStringLiteral("/HVX/bin/hvx_eeprom"),
        {QStringLiteral("-R"), QStringLiteral("-r"), QStringLiteral("0x180"), QStringLiteral("-l"),
            QStringLiteral("0x40")},
        EepromWaitMs);
    bool over11 = false;
    // A program that fails answers nothing we can trust.
    if (r.ok() && !r.out.isEmpty()) {
        std::string line = r.out.left(255).toStdString();
        const size_t end = line.find('\n');
        if (end != std::string::npos)
            line.erase(end + 1);
        std::string shown = line;
        if (!shown.empty() && shown.back() == '\n')
            shown.pop_back();
        std::printf("r:%s\n", shown.c_str());
        over11 = isOver11VersionLine(line);
    }
    std::printf("result:%d\n", over11 ? 1 : 0);
    createMarker(over11 ? kOver11Marker : kNormalMarker);
    return over11;
}

bool parseDecimal(const char* text, int* value)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    // strtol takes leading blanks; a number given on a command line has none.
    if (*text == ' ' || *text == '\t' || *text == '\n')
        return false;
    *value = int(v);
    return true;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::optional<ChirpdArgs> parseChirpdArgs(int argc, const char* const* argv)
{
    ChirpdArgs args;
    if (argc != 3 || !parseDecimal(argv[1], &args.count) || !parseDecimal(argv[2], &args.volume))
        return std::nullopt;
    if (args.count < 0 || args.volume < 0)
        return std::nullopt;
    if (args.volume > 255)
        args.volume = 255;
    return args;
}

int mapVolumeOver11(int volume)
{
    if (volume <= 0)
        return 0;
    if (volume < 70)
        return 90;
    if (volume < 90)
        return 100;
    return 140;
}

bool isOver11VersionLine(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line == "HwVer=2.1" || line == "HwVer=2.0" || line == "HwVer=1.1";
}

int chirpdMain(int argc, const char* const* argv)
{
    HxRoot::init();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The DAC is set up at every start, whatever the arguments.
    {
        DacDevice dac;
        if (dac.ok())
            dac.write(dac_init_dt);
    }

    const std::optional<ChirpdArgs> args = parseChirpdArgs(argc, argv);
    if (!args) {
        std::fprintf(stderr,
            "usage: Chirpd <beep count> <volume 0-255>\n"
            "  both decimal numbers, neither negative\n");
        return -1;
    }
    int volume = args->volume;
    if (over11Hardware())
        volume = mapVolumeOver11(volume);

    std::printf("cnt:%d, vol:%d\n", args->count, volume);
    for (int i = 0; i < args->count; ++i) {
        DacDevice dac;
        if (!dac.ok())
            continue;
        dac.write(dacLevelFrame(0));
        sleepMs(ChirpdSilenceMs);
        dac.write(dacLevelFrame(volume));
        sleepMs(ChirpdToneMs);
        dac.write(dacLevelFrame(0));
    }
    return 0;
}
