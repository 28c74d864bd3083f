/*
 * Implements the backslash escape form. AddEscape maps control codes and the backslash through
 * EscapeLetter. RemoveEscape reverses the mapping with a switch that also reads hexadecimal and
 * octal numbers through ReadNumber and DigitIn.
 */
#include "core/uEscape.h"

namespace {

// The letter that follows the backslash for Code, or 0 when Code is copied.
char EscapeLetter(char16_t Code) {
    // Each letter returned here has a matching case in RemoveEscape, so AddEscape followed by
    // RemoveEscape gives back the text.
    switch (Code) {
    case 7:
        return 'a';
    case 8:
        return 'b';
    case 9:
        return 't';
    case 10:
        return 'n';
    case 11:
        return 'v';
    case 12:
        return 'f';
    case 13:
        return 'r';
    case 27:
        return 'e';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// Value of the digit C in Base, or -1.
int DigitIn(char16_t C, int Base) {
    int Value = -1;
    if (C >= '0' && C <= '9')
        Value = C - '0';
    else if (C >= 'a' && C <= 'f')
        Value = C - 'a' + 10;
    else if (C >= 'A' && C <= 'F')
        Value = C - 'A' + 10;
    // A digit too large for the base is refused: '8' in base 8 gives 8, which is not below 8, so
    // the result is -1.
    return Value < Base ? Value : -1;
}

// Reads up to MaxDigits digits of Base at Pos (advancing it) and returns their
// value.
uint32_t ReadNumber(const QString& Text, qsizetype& Pos, int Base, int MaxDigits) {
    uint32_t Value = 0;
    // Reading stops after MaxDigits digits, at the end of the text, or at a non-digit. With no
    // digits the result is 0 and Pos is unchanged, so "\x4G" gives code 4 followed by "G".
    for (int Count = 0; Count < MaxDigits && Pos < Text.size(); ++Count) {
        const int Digit = DigitIn(Text[Pos].unicode(), Base);
        if (Digit < 0)
            break;
        Value = Value * Base + Digit;
        ++Pos;
    }
    return Value;
}

} // namespace

QString AddEscape(const QString& Text) {
    qsizetype First = 0;
    // This finds the first character that needs an escape. A text with none is returned as it is.
    while (First < Text.size() && EscapeLetter(Text[First].unicode()) == 0)
        ++First;
    if (First == Text.size())
        return Text;

    QString Result;
    Result.reserve(Text.size() + 8);
    // The prefix that needs no escape is copied in one piece.
    Result.append(QStringView(Text).left(First));
    for (qsizetype I = First; I < Text.size(); ++I) {
        const QChar C = Text[I];
        const char Letter = EscapeLetter(C.unicode());
        if (Letter == 0) {
            Result.append(C);
        } else {
            Result.append(u'\\');
            Result.append(QLatin1Char(Letter));
        }
    }
    return Result;
}

QString RemoveEscape(const QString& Text) {
    // Without a backslash there is nothing to decode.
    if (!Text.contains(u'\\'))
        return Text;

    QString Result;
    Result.reserve(Text.size());
    qsizetype Pos = 0;
    while (Pos < Text.size()) {
        const QChar C = Text[Pos++];
        if (C != u'\\') {
            Result.append(C);
            continue;
        }
        // A backslash at the very end has no key, so it is dropped.
        if (Pos == Text.size())
            break;
        const char16_t Key = Text[Pos++].unicode();
        switch (Key) {
        case 'a':
            Result.append(QChar(7));
            break;
        case 'b':
            Result.append(QChar(8));
            break;
        case 'f':
            Result.append(QChar(12));
            break;
        case 'n':
            Result.append(QChar(10));
            break;
        case 'r':
            Result.append(QChar(13));
            break;
        case 't':
            Result.append(QChar(9));
            break;
        case 'v':
            Result.append(QChar(11));
            break;
        case 'e':
        case 'E':
            Result.append(QChar(27));
            break;
        case 'x':
            Result.append(QChar(char16_t(ReadNumber(Text, Pos, 16, 2))));
            break;
        case 'u':
        case 'U':
            Result.append(QChar(char16_t(ReadNumber(Text, Pos, 16, 4))));
            break;
        default:
            if (Key >= '0' && Key <= '7') {
                // Pos moves back so the first digit becomes part of the octal number: "\101" gives
                // 65, and "\777" gives 511 % 256 = 255.
                --Pos;
                Result.append(QChar(char16_t(ReadNumber(Text, Pos, 8, 3) % 256)));
            } else {
                // Any other key stands for itself, so a doubled backslash gives one backslash and
                // "\q" gives "q".
                Result.append(QChar(Key));
            }
        }
    }
    return Result;
}
