/*
 * Drives a UART's registers by direct port I/O through TSystemCalls. SelectPort picks a base from
 * PortAddresses. Open refuses when port I/O is missing, when the console list can't be read, or
 * when a serial console uses that base. Otherwise it obtains ioperm for the 8-register block,
 * records the owner thread and stores the base in FOpenBase. A nonzero FOpenBase is the open state
 * that the register access functions, Close and EmergencyRelease all check.
 */
#include "motor/uDirectPort.h"

#include "motor/uConsoles.h"
#include "motor/uRS232.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <sys/sysmacros.h>

namespace {

constexpr uint16_t BlockSize = 8;
constexpr unsigned TtySMajor = 4;
constexpr unsigned TtySFirstMinor = 64;

// The n of a console on ttySn, -1 for any other console.
int SerialLine(const TConsole& Console) {
    // The name decides first: "ttyS2" gives 2. Only when it does not parse does the device number
    // count, with 4:65 giving 1.
    if (Console.Name.startsWith("ttyS")) {
        bool Ok = false;
        const int Line = Console.Name.mid(4).toInt(&Ok, 10);
        if (Ok && Line >= 0)
            return Line;
    }
    if (Console.Device != 0 && major(Console.Device) == TtySMajor &&
        minor(Console.Device) >= TtySFirstMinor)
        return int(minor(Console.Device) - TtySFirstMinor);
    return -1;
}

// Text in single quotes for a shell command line.
QString ShellQuoted(const QString& Text) {
    QString Copy = Text;
    // Each single quote becomes '\'' so a'b gives 'a'\''b'.
    return QLatin1Char('\'') + Copy.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

QString ProgramFile() {
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

} // namespace

TDirectPort::TDirectPort(TSystemCalls& Sys) : FSys(Sys), FBase(PortAddresses[0]) {}

TDirectPort::~TDirectPort() {
    Close();
}

QString TDirectPort::Description() const {
    return QStringLiteral("direct I/O at ") + PortItemText(FIndex);
}

void TDirectPort::SelectPort(int Index) {
    // Out-of-range indexes are clamped, -1 to 0. A changed index closes the port first, because
    // FOpenBase still holds the old base.
    Index = std::clamp(Index, 0, int(PortAddresses.size()) - 1);
    if (Index != FIndex)
        Close();
    FIndex = Index;
    FBase = PortAddresses[Index];
}

uint16_t TDirectPort::ConsoleBlock(int Line) {
    const QByteArray File = "/sys/class/tty/ttyS" + QByteArray::number(Line) + "/port";
    if (const std::optional<QByteArray> Text = FSys.ReadFile(File.constData())) {
        bool Ok = false;
        // Base 0 also accepts hex text with a 0x prefix. Unreadable or unparsable text falls back
        // to the table entry, or to 0 beyond the table.
        const uint Address = Text->trimmed().toUInt(&Ok, 0);
        if (Ok && Address <= 0xFFFF)
            return uint16_t(Address);
    }
    return Line < int(PortAddresses.size()) ? PortAddresses[Line] : 0;
}

QString TDirectPort::Open() {
    if (IsOpen())
        return {};
    const QString Port = PortItemText(FIndex);
    if (!FSys.HasPortIo())
        return QStringLiteral("Direct I/O is not available on this architecture.");
    const std::optional<std::vector<TConsole>> Consoles = ReadConsoles(FSys);
    // When the console list can't be read, Open refuses the port rather than risk driving a
    // console's lines.
    if (!Consoles)
        return QStringLiteral("Cannot check whether the port at %1 belongs to a system console: "
                              "/proc/consoles cannot be read.")
            .arg(Port);
    for (const TConsole& Console : *Consoles) {
        const int Line = SerialLine(Console);
        if (Line >= 0 && ConsoleBlock(Line) == FBase)
            return QStringLiteral("The port at %1 belongs to the system console %2; its lines are "
                                  "not switched.")
                .arg(Port, QString::fromLocal8Bit(Console.Name));
    }
    if (FSys.Ioperm(FBase, BlockSize, 1) != 0) {
        // errno is saved at once, before building the message can change it.
        const int Error = errno;
        if (Error == EPERM) {
            const QString File = ProgramFile();
            return QStringLiteral("Direct I/O at %1 needs the CAP_SYS_RAWIO capability. Grant it "
                                  "to the program file once with: sudo setcap cap_sys_rawio+ep %2")
                .arg(Port, File.isEmpty() ? QStringLiteral("<program file>") : ShellQuoted(File));
        }
        return QStringLiteral("Direct I/O at %1 is refused: %2").arg(Port, SystemErrorText(Error));
    }
    // The port counts as open only after ioperm has succeeded.
    FOwner.store(FSys.ThreadId());
    FOpenBase.store(FBase);
    BecomeEmergencyPort();
    return {};
}

void TDirectPort::Close() {
    const uint16_t Base = FOpenBase.load();
    if (Base == 0)
        return;
    // Clears every modem control line, then the break bit 0x40 of the line control register,
    // keeping its other bits. Both writes happen while the I/O permission is still held; the
    // permission is revoked last.
    FSys.OutByte(0, Base + ModemControlOffset);
    const uint16_t LineControl = Base + LineControlOffset;
    FSys.OutByte(FSys.InByte(LineControl) & ~0x40, LineControl);
    LeaveEmergencyPort();
    FOpenBase.store(0);
    FSys.Ioperm(Base, BlockSize, 0);
}

bool TDirectPort::IsOpen() const {
    return FOpenBase.load() != 0;
}

void TDirectPort::PortWriteWord(uint16_t Address, uint16_t Value) {
    const uint16_t Base = FOpenBase.load();
    // Both bytes of the word must lie in the block: base B accepts addresses B to B + 6.
    if (Base != 0 && Address >= Base && Address + 1 < Base + BlockSize)
        FSys.OutWord(Value, Address);
}

uint8_t TDirectPort::PortReadByte(uint16_t Address) {
    const uint16_t Base = FOpenBase.load();
    if (Base != 0 && Address >= Base && Address < Base + BlockSize)
        return FSys.InByte(Address);
    return 0;
}

void TDirectPort::EmergencyRelease() noexcept {
    const uint16_t Base = FOpenBase.load();
    if (Base == 0)
        return;
    const uint16_t ModemControl = Base + ModemControlOffset;
    // On a thread other than the owner, it first asks permission for the single modem control port
    // and gives up if refused. FOpenBase and the permissions are left as they are.
    if (FSys.ThreadId() != FOwner.load() && FSys.Ioperm(ModemControl, 1, 1) != 0)
        return;
    FSys.OutByte(0, ModemControl);
}
