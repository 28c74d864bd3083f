#include "core/uCharset.h"

#include <QHash>
#include <QLocale>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace {

// Marks a byte that is no character of its charset.
constexpr char16_t NoChar = 0xFFFF;

// U+FFFD in UTF-8.
constexpr QByteArrayView ReplacementUtf8("\xEF\xBF\xBD");

// The conversion tables of one single-byte charset, read from the C library's
// converter once.
struct TSingleByteCharset {
    bool Valid = false;
    std::array<char16_t, 256> ToChar{}; // NoChar for undefined bytes
    QHash<char16_t, char> ToByte;       // characters from 128 up
};

const char* IconvName(TCharset Charset) {
    switch (Charset) {
    case csWindows1250:
        return "WINDOWS-1250";
    case csIBM852:
        return "IBM852";
    case csISO8859_2:
        return "ISO-8859-2";
    default:
        return nullptr;
    }
}

TSingleByteCharset ReadCharset(TCharset Charset) {
    TSingleByteCharset Result;
    for (int B = 0; B < 256; ++B)
        Result.ToChar[B] = B < 128 ? char16_t(B) : NoChar;
    const char* Name = IconvName(Charset);
    if (!Name) {
        Result.Valid = true;
        return Result;
    }
    iconv_t Cd = iconv_open("UTF-32LE", Name);
    if (Cd == iconv_t(-1))
        return Result;
    for (int B = 128; B < 256; ++B) {
        char In = char(B);
        unsigned char Out[8];
        char* InP = &In;
        char* OutP = reinterpret_cast<char*>(Out);
        size_t InLeft = 1, OutLeft = sizeof(Out);
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1) || OutLeft != sizeof(Out) - 4)
            continue;
        const uint32_t Code = Out[0] | Out[1] << 8 | Out[2] << 16 | uint32_t(Out[3]) << 24;
        if (Code < 0x10000 && Code != NoChar)
            Result.ToChar[B] = char16_t(Code);
    }
    iconv_close(Cd);
    for (int B = 128; B < 256; ++B)
        if (Result.ToChar[B] != NoChar && !Result.ToByte.contains(Result.ToChar[B]))
            Result.ToByte.insert(Result.ToChar[B], char(B));
    Result.Valid = true;
    return Result;
}

const TSingleByteCharset& SingleByteCharset(TCharset Charset) {
    static const std::array<TSingleByteCharset, 4> Charsets = {
        ReadCharset(csASCII), ReadCharset(csWindows1250), ReadCharset(csIBM852),
        ReadCharset(csISO8859_2)};
    return Charsets[Charset];
}

// Length of the UTF-8 sequence at P (at least 1, at most Left).
size_t Utf8SequenceLength(const char* P, size_t Left) {
    size_t N = 1;
    while (N < Left && (static_cast<unsigned char>(P[N]) & 0xC0) == 0x80)
        ++N;
    return N;
}

// Recodes In with iconv from FromName to ToName. Where In holds a sequence
// that FromName does not define or ToName cannot write, Replacement is
// written and one character of In is skipped (one byte unless InIsUtf8).
// False, with Out untouched, when the C library has no such conversion.
bool Recode(const QByteArray& In, const char* FromName, const char* ToName,
            QByteArrayView Replacement, bool InIsUtf8, QByteArray& Out) {
    iconv_t Cd = iconv_open(ToName, FromName);
    if (Cd == iconv_t(-1))
        return false;
    QByteArray Result;
    Result.reserve(In.size() + 16);
    char Buffer[4096];
    char* InP = const_cast<char*>(In.constData());
    size_t InLeft = size_t(In.size());
    for (bool Done = false; !Done;) {
        char* OutP = Buffer;
        size_t OutLeft = sizeof(Buffer);
        // With the input consumed, a last call writes any closing shift sequence.
        const bool Flush = InLeft == 0;
        const size_t R = Flush ? iconv(Cd, nullptr, nullptr, &OutP, &OutLeft)
                               : iconv(Cd, &InP, &InLeft, &OutP, &OutLeft);
        const int Error = R == size_t(-1) ? errno : 0;
        Result.append(Buffer, OutP - Buffer);
        if (Error == E2BIG)
            continue;
        Done = Flush;
        if (Error != 0 && !Flush) {
            const size_t Skip = InIsUtf8 ? Utf8SequenceLength(InP, InLeft) : 1;
            InP += Skip;
            InLeft -= Skip;
            Result += Replacement;
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(Cd);
    Out = Result;
    return true;
}

bool IsUtf8Name(const QByteArray& Name) {
    return Name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           Name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

// The byte of C in ASCII: C itself below 128; a letter without its
// diacritics; a space for space characters; "?" for the rest.
char FoldToAscii(char16_t C) {
    if (C < 128)
        return char(C);
    const QChar Q(C);
    if (Q.isSpace())
        return ' ';
    if (!Q.isLetter())
        return '?';
    QString Base = QString(Q).normalized(QString::NormalizationForm_KD);
    Base.removeIf([](QChar M) { return M.isMark(); });
    if (Base.size() == 1 && Base[0].unicode() < 128)
        return char(Base[0].unicode());
    // Letters whose stroke is part of the letter, not a combining mark.
    switch (C) {
    case u'\u0141': // L with stroke
        return 'L';
    case u'\u0142':
        return 'l';
    case u'\u0110': // D with stroke
        return 'D';
    case u'\u0111':
        return 'd';
    default:
        return '?';
    }
}

QString DecodeSingleByte(const QByteArray& Bytes, const TSingleByteCharset& Charset) {
    QString Text(Bytes.size(), Qt::Uninitialized);
    for (qsizetype I = 0; I < Bytes.size(); ++I) {
        const char16_t C = Charset.ToChar[static_cast<unsigned char>(Bytes[I])];
        Text[I] = C == NoChar ? QChar(u'?') : QChar(C);
    }
    return Text;
}

QByteArray EncodeSingleByte(const QString& Text, TCharset Charset) {
    const TSingleByteCharset& Table = SingleByteCharset(Charset);
    QByteArray Bytes;
    Bytes.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I].unicode();
        if (QChar::isHighSurrogate(C) && I + 1 < Text.size() && Text[I + 1].isLowSurrogate())
            ++I; // one character outside every single-byte charset
        if (C < 128)
            Bytes += char(C);
        else if (Charset == csASCII)
            Bytes += FoldToAscii(C);
        else
            Bytes += Table.ToByte.value(C, '?');
    }
    return Bytes;
}

} // namespace

QString Utf8ToText(const QByteArray& Bytes) {
    return QString::fromUtf8(Bytes);
}

QByteArray TextToUtf8(const QString& S) {
    return S.toUtf8();
}

QString UpperCaseText(const QString& S) {
    return QLocale::system().toUpper(S);
}

QByteArray AnsiCharsetName() {
    return QByteArray(nl_langinfo(CODESET));
}

QString AnsiToText(const QByteArray& Bytes) {
    const QByteArray Name = AnsiCharsetName();
    QByteArray Utf8;
    if (IsUtf8Name(Name) || !Recode(Bytes, Name.constData(), "UTF-8", ReplacementUtf8, false, Utf8))
        return Utf8ToText(Bytes);
    return Utf8ToText(Utf8);
}

QByteArray TextToAnsi(const QString& S) {
    const QByteArray Name = AnsiCharsetName();
    const QByteArray Utf8 = TextToUtf8(S);
    QByteArray Bytes;
    if (IsUtf8Name(Name) || !Recode(Utf8, "UTF-8", Name.constData(), "?", true, Bytes))
        return Utf8;
    return Bytes;
}

bool ConvertCharset(QByteArray& Bytes, TCharset From, TCharset To) {
    if (From >= CharsetCount || To >= CharsetCount)
        return false;
    if (From == To)
        return true;
    if ((From != csUTF8 && !SingleByteCharset(From).Valid) ||
        (To != csUTF8 && !SingleByteCharset(To).Valid))
        return false;
    const QString Text =
        From == csUTF8 ? Utf8ToText(Bytes) : DecodeSingleByte(Bytes, SingleByteCharset(From));
    Bytes = To == csUTF8 ? TextToUtf8(Text) : EncodeSingleByte(Text, To);
    return true;
}

QByteArray ConvertCharsetCopy(const QByteArray& Bytes, TCharset From, TCharset To, bool* Ok) {
    QByteArray Result = Bytes;
    const bool Done = ConvertCharset(Result, From, To);
    if (Ok)
        *Ok = Done;
    return Result;
}
