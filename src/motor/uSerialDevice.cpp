/*
 * Drives the modem lines of a tty through TSystemCalls, as a TPortAccess back end that maps UART
 * register writes and reads onto ioctls. Open checks the device (character device, not a console,
 * a terminal, has modem lines) and switches DTR, RTS and break off before it stores the descriptor
 * in FFd. PortWriteWord and PortReadByte then act only on the selected port's line-control,
 * modem-control and modem-status addresses. Failed ioctls after Open are not reported at once:
 * Control and PortReadByte keep the first one, and Failure turns it into text. Close and
 * EmergencyRelease both clear DTR and RTS; EmergencyRelease does it with a single ioctl.
 */
#include "motor/uSerialDevice.h"

#include "motor/uConsoles.h"
#include "motor/uRS232.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

// Both outputs the device switches; every clearing request passes this mask.
constexpr int DtrRts = TIOCM_DTR | TIOCM_RTS;

QString Quoted(const QString& Path) {
    return QLatin1Char('"') + Path + QLatin1Char('"');
}

} // namespace

// Until SelectPort is called the device serves index 0 and the first port address.
TSerialDevice::TSerialDevice(QString Path, TSystemCalls& Sys)
    : FSys(Sys), FPath(std::move(Path)), FBase(PortAddresses[0]) {}

TSerialDevice::~TSerialDevice() {
    Close();
}

QString TSerialDevice::DevicePath() const {
    // Without a path of its own the name follows the index, e.g. FIndex 2 gives /dev/ttyS2.
    return FPath.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(FIndex) : FPath;
}

QString TSerialDevice::Description() const {
    return QStringLiteral("serial device ") + DevicePath();
}

void TSerialDevice::SelectPort(int Index) {
    // An out-of-range index is clamped, e.g. 7 becomes the last index.
    Index = std::clamp(Index, 0, int(PortAddresses.size()) - 1);
    // A named device stays open across port changes. One that follows the index is closed only
    // when the index really changes, since the index would now name another device.
    if (FPath.isEmpty() && Index != FIndex)
        Close();
    FIndex = Index;
    FBase = PortAddresses[Index];
}

QString TSerialDevice::Refuse(int Fd, const QString& Message) {
    if (Fd >= 0)
        FSys.Close(Fd);
    return Message;
}

QString TSerialDevice::Open() {
    // Already open: success, without checking the device again or touching its lines.
    if (IsOpen())
        return {};
    const QString Path = DevicePath();
    const QString Name = Quoted(Path);
    const QByteArray File = QFile::encodeName(Path);

    // Refuse a console before opening it: opening a serial port may already
    // raise its lines.
    struct stat Info {};
    // stat rather than open, so the device number is checked without raising any line.
    if (FSys.Stat(File.constData(), &Info) != 0)
        return QStringLiteral("Cannot open the serial device %1: %2")
            .arg(Name, SystemErrorText(errno));
    if (!S_ISCHR(Info.st_mode))
        return QStringLiteral("%1 is not a serial device.").arg(Name);
    const std::optional<std::vector<TConsole>> Consoles = ReadConsoles(FSys);
    if (!Consoles)
        return QStringLiteral("Cannot check whether %1 is a system console: /proc/consoles "
                              "cannot be read.")
            .arg(Name);
    if (IsConsoleAlias(Info.st_rdev))
        return QStringLiteral("%1 stands for the system console or terminal; its lines are not "
                              "switched.")
            .arg(Name);
    for (const TConsole& Console : *Consoles)
        if (Console.Device == Info.st_rdev)
            return QStringLiteral("%1 is the system console %2; its lines are not switched.")
                .arg(Name, QString::fromLocal8Bit(Console.Name));

    const int Fd = FSys.Open(File.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return QStringLiteral("Cannot open the serial device %1: %2")
            .arg(Name, SystemErrorText(errno));
    struct stat Opened {};
    // Comparing with the device number checked before opening refuses a path that was replaced
    // between stat and open.
    if (FSys.Fstat(Fd, &Opened) != 0 || !S_ISCHR(Opened.st_mode) || Opened.st_rdev != Info.st_rdev)
        return Refuse(
            Fd, QStringLiteral("The serial device %1 changed while it was opened.").arg(Name));
    if (FSys.Tcgetattr(Fd, &FSaved) != 0)
        return Refuse(
            Fd,
            QStringLiteral("%1 is not a terminal device: %2").arg(Name, SystemErrorText(errno)));
    // FSaved keeps the untouched settings so Close can restore them.
    termios Settings = FSaved;
    Settings.c_cflag |= HUPCL | CLOCAL;
    if (FSys.Tcsetattr(Fd, &Settings) != 0)
        return Refuse(Fd, QStringLiteral("Cannot set up the serial device %1: %2")
                              .arg(Name, SystemErrorText(errno)));
    int Lines = 0;
    // The call failing is what marks a device without modem lines; Lines only serves as the first
    // DCD sample.
    if (FSys.Ioctl(Fd, TIOCMGET, &Lines) != 0)
        return Refuse(
            Fd,
            QStringLiteral("%1 has no modem control lines: %2").arg(Name, SystemErrorText(errno)));
    int Off = DtrRts;
    if (FSys.Ioctl(Fd, TIOCMBIC, &Off) != 0 || FSys.Ioctl(Fd, TIOCCBRK, nullptr) != 0)
        return Refuse(Fd, QStringLiteral("Cannot switch the lines of the serial device %1: %2")
                              .arg(Name, SystemErrorText(errno)));

    // Seeding FLastDCD keeps the first modem-status read from reporting a DCD change that happened
    // before Open.
    FLastDCD = Lines & TIOCM_CAR;
    FBreak = false;
    FFailedRequest = 0;
    FFailedErrno = 0;
    // FFd is set only after the lines are off and the failure record is reset, so anything that
    // sees the descriptor sees a prepared device.
    FFd.store(Fd);
    BecomeEmergencyPort();
    return {};
}

void TSerialDevice::Close() {
    // The results of the cleanup calls are ignored; the descriptor is closed whatever they return.
    const int Fd = FFd.load();
    if (Fd < 0)
        return;
    int Off = DtrRts;
    FSys.Ioctl(Fd, TIOCMBIC, &Off);
    FSys.Ioctl(Fd, TIOCCBRK, nullptr);
    FSys.Tcsetattr(Fd, &FSaved);
    LeaveEmergencyPort();
    // FFd becomes -1 before the descriptor is closed, so an EmergencyRelease after this point
    // finds no descriptor rather than a closed one.
    FFd.store(-1);
    FSys.Close(Fd);
}

bool TSerialDevice::IsOpen() const {
    return FFd.load() >= 0;
}

void TSerialDevice::Control(unsigned long Request, int Bits) {
    // Requests without an argument (break) pass Bits 0 and so a null pointer. Only the first
    // failure is kept; later ones leave it unchanged until Open resets it.
    if (FSys.Ioctl(FFd.load(), Request, Bits ? &Bits : nullptr) != 0 && FFailedErrno == 0) {
        FFailedRequest = Request;
        FFailedErrno = errno;
    }
}

void TSerialDevice::PortWriteWord(uint16_t Address, uint16_t Value) {
    if (!IsOpen())
        return;
    // The word's two bytes land at Address and Address + 1.
    for (int Byte = 0; Byte < 2; ++Byte) {
        const uint16_t At = uint16_t(Address + Byte);
        const uint8_t Data = uint8_t(Value >> (8 * Byte));
        // The word is split low byte first. For example, Value 0x4000 written one address below
        // the line-control register puts 0x40 there and sets break.
        if (At == FBase + LineControlOffset) {
            // Bit 6 of the line-control byte is break. The ioctl is issued only when that bit
            // changes, so repeated writes don't repeat TIOCSBRK.
            const bool Break = Data & 0x40;
            if (Break != FBreak) {
                Control(Break ? TIOCSBRK : TIOCCBRK, 0);
                FBreak = Break;
            }
        } else if (At == FBase + ModemControlOffset) {
            // Data 1 sets DTR with TIOCMBIS and clears RTS with TIOCMBIC. Data 3 needs only
            // TIOCMBIS. Data 0 skips TIOCMBIS and clears both lines.
            const int On = (Data & 1 ? TIOCM_DTR : 0) | (Data & 2 ? TIOCM_RTS : 0);
            if (On)
                Control(TIOCMBIS, On);
            if (On != DtrRts)
                Control(TIOCMBIC, DtrRts & ~On);
        }
    }
}

uint8_t TSerialDevice::PortReadByte(uint16_t Address) {
    // Any other address, or a closed device, reads 0 without a system call.
    if (!IsOpen() || Address != FBase + ModemStatusOffset)
        return 0;
    int Lines = 0;
    if (FSys.Ioctl(FFd.load(), TIOCMGET, &Lines) != 0) {
        if (FFailedErrno == 0) {
            FFailedRequest = TIOCMGET;
            FFailedErrno = errno;
        }
        // A failed read leaves FLastDCD unchanged, so the next successful read still reports a DCD
        // change.
        return 0;
    }
    const bool DCD = Lines & TIOCM_CAR;
    const uint8_t Status = (DCD ? 0x80 : 0) | (Lines & TIOCM_RNG ? 0x40 : 0) |
                           (Lines & TIOCM_DSR ? 0x20 : 0) | (Lines & TIOCM_CTS ? 0x10 : 0) |
                           (DCD != FLastDCD ? 0x08 : 0);
    FLastDCD = DCD;
    return Status;
}

QString TSerialDevice::Failure() const {
    if (FFailedErrno == 0)
        return {};
    // TIOCMGET is the only read recorded; every other recorded request came from Control.
    const QString Operation = FFailedRequest == TIOCMGET ? QStringLiteral("reading the lines")
                                                         : QStringLiteral("switching the lines");
    return QStringLiteral("The serial device %1 failed %2: %3")
        .arg(Quoted(DevicePath()), Operation, SystemErrorText(FFailedErrno));
}

void TSerialDevice::EmergencyRelease() noexcept {
    // Only DTR and RTS are cleared. Break, the terminal settings and the descriptor stay as they
    // are, and the descriptor stays for Close.
    const int Fd = FFd.load();
    if (Fd < 0)
        return;
    int Off = DtrRts;
    FSys.Ioctl(Fd, TIOCMBIC, &Off);
}
