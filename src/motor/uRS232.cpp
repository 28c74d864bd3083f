/*
 * Maps a port index to its UART register addresses, and packs the control word the run loop writes
 * and unpacks the status byte it reads through the back end.
 */
#include "motor/uRS232.h"

#include <algorithm>

QString PortItemText(int Index) {
    // 0x3F8 becomes "3F8", which is padded into "$03F8 (Com1)".
    const QString Hex = QString::number(PortAddresses.at(Index), 16).toUpper();
    return QStringLiteral("$%1 (Com%2)")
        .arg(Hex.rightJustified(4, QLatin1Char('0')))
        .arg(Index + 1);
}

void TRS232::SelectPort(int Index) {
    FPortIndex = std::clamp(Index, 0, int(PortAddresses.size()) - 1);
    const uint16_t Base = PortAddresses[FPortIndex];
    StatusPort = Base + ModemStatusOffset;
    ControlPort = Base + LineControlOffset;
    FAccess->SelectPort(FPortIndex);
}

void TRS232::SetAccess(TPortAccess& Access) {
    FAccess = &Access;
    FAccess->SelectPort(FPortIndex);
}

uint16_t TRS232::ControlWord() const {
    // Example: Break 1, RTS 1, DTR 0 gives line control 0x40, modem control 2 and word 0x0240;
    // 0x40 lands at base + 3 and 2 at base + 4.
    const uint16_t LineControl = (Break & 1) << 6;
    const uint16_t ModemControl = (RTS & 1) * 2 + (DTR & 1);
    return uint16_t(ModemControl << 8 | LineControl);
}

void TRS232::WriteControl() {
    FAccess->PortWriteWord(ControlPort, ControlWord());
}

void TRS232::ReadStatus() {
    DecodeStatus(FAccess->PortReadByte(StatusPort));
}

void TRS232::DecodeStatus(uint8_t Status) {
    DCD = (Status >> 7) & 1;
    RI = (Status >> 6) & 1;
    DSR = (Status >> 5) & 1;
    CTS = (Status >> 4) & 1;
    DDCD = (Status >> 3) & 1;
}
