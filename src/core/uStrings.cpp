/*
 * Text helpers with 1-based positions: removing characters, blanks, affixes and quotes, building
 * names and identifiers, hashing, searching and replacing, and reading from a cursor. The cursor
 * readers (ReadUntil, ReadLine, SkipSpaces, ReadInt, ReadInt64) take Index as a 1-based position,
 * read from there and leave Index just past what they consumed, so they can be chained on one
 * string. Each ...Copy function copies its argument and runs the in-place version on the copy.
 */
#include "core/uStrings.h"

#include "core/uCharTable.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

bool IsSmall(QChar C) {
    return C >= u'a' && C <= u'z';
}
bool IsCapital(QChar C) {
    return C >= u'A' && C <= u'Z';
}
bool IsDigit(QChar C) {
    return C >= u'0' && C <= u'9';
}

// Index as a 0-based offset, positions below 1 counting as 1.
qsizetype StartOffset(qsizetype Index) {
    // An Index of 0 or below reads from the start instead of failing.
    return std::max<qsizetype>(Index, 1) - 1;
}

// Skips blanks and tabs, then takes any run of signs, each "-" flipping the sign, then decimal
// digits. A value out of range saturates: with int32_t, "99999999999" gives 2147483647 and "--5"
// gives 5. Index ends just past the last digit, or past the signs when no digit follows, and the
// result is then 0.
template <typename TInt>
TInt ReadIntT(QStringView S, qsizetype& Index) {
    using TMag = std::make_unsigned_t<TInt>;
    SkipSpaces(S, Index);
    qsizetype I = Index - 1;
    bool Negative = false;
    while (I < S.size() && (S[I] == u'+' || S[I] == u'-')) {
        if (S[I] == u'-')
            Negative = !Negative;
        ++I;
    }
    // The negative limit is one larger, so the type's minimum can be read without saturating
    // early.
    const TMag Limit = TMag(std::numeric_limits<TInt>::max()) + (Negative ? 1 : 0);
    TMag Magnitude = 0;
    for (; I < S.size() && IsDigit(S[I]); ++I) {
        const TMag Digit = S[I].unicode() - u'0';
        // Tests Magnitude * 10 + Digit > Limit without overflowing. For int32_t, Limit 2147483647
        // and Magnitude 214748364: digit 8 gives (2147483647 - 8) / 10 = 214748363, which is
        // exceeded, so the result is Limit; digit 7 gives 214748364, which is not exceeded, so the
        // result is 2147483647.
        Magnitude = Magnitude > (Limit - Digit) / 10 ? Limit : TMag(Magnitude * 10 + Digit);
    }
    Index = I + 1;
    if (!Negative)
        return TInt(Magnitude);
    // -Magnitude without overflow: Magnitude may be the type's minimum's size.
    return Magnitude == 0 ? TInt(0) : TInt(-TInt(Magnitude - 1) - 1);
}

} // namespace

void DelChar(QString& S, QChar C) {
    S.remove(C);
}

QString DelCharCopy(const QString& S, QChar C) {
    QString Result = S;
    DelChar(Result, C);
    return Result;
}

void DelBeg(QString& S, const TCharSet& Set) {
    qsizetype I = 0;
    while (I < S.size() && Set.Contains(S[I]))
        ++I;
    S.remove(0, I);
}

void DelEnd(QString& S, const TCharSet& Set) {
    qsizetype N = S.size();
    while (N > 0 && Set.Contains(S[N - 1]))
        --N;
    S.truncate(N);
}

void DelEndChar(QString& S, QChar C) {
    qsizetype N = S.size();
    while (N > 0 && S[N - 1] == C)
        --N;
    S.truncate(N);
}

void DelBegSpace(QString& S) {
    DelBeg(S, BlankSet);
}
void DelEndSpace(QString& S) {
    DelEnd(S, BlankSet);
}

void DelBESpace(QString& S) {
    DelEnd(S, BlankSet);
    DelBeg(S, BlankSet);
}

QString DelBESpaceCopy(const QString& S) {
    QString Result = S;
    DelBESpace(Result);
    return Result;
}

QString DelFirst(const QString& S, qsizetype N) {
    return N < 1 ? S : S.mid(std::min(N, S.size()));
}

QString DelLast(const QString& S, qsizetype N) {
    return N < 1 ? S : S.left(S.size() - std::min(N, S.size()));
}

// Drops trailing ASCII digits, and an "_" just before them only when digits were dropped:
// "Item_12" gives "Item", "Item12" gives "Item" and "Item_" stays unchanged.
QString DelNumberSuffix(const QString& S) {
    qsizetype N = S.size();
    while (N > 0 && IsDigit(S[N - 1]))
        --N;
    if (N < S.size() && N > 0 && S[N - 1] == u'_')
        --N;
    return S.left(N);
}

// "&&" keeps one "&", "&x" keeps "x", and a final lone "&" is dropped: "&&Save &As&" gives "&Save
// As".
QString DelAmpersands(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        if (S[I] == u'&') {
            ++I;
            if (I == S.size())
                break;
        }
        Result += S[I];
    }
    return Result;
}

QString QuoteText(const QString& S) {
    return u'"' + S + u'"';
}

// Each end is checked on its own, so a text with only one quote loses that quote.
void UnquoteText(QString& S) {
    if (S.startsWith(u'"'))
        S.remove(0, 1);
    if (S.endsWith(u'"'))
        S.chop(1);
}

QString UnquoteTextCopy(const QString& S) {
    QString Result = S;
    UnquoteText(Result);
    return Result;
}

void CorrectDir(QString& S) {
    if (!S.isEmpty() && !S.endsWith(u'/'))
        S += u'/';
}

QString CorrectDirCopy(const QString& S) {
    QString Result = S;
    CorrectDir(Result);
    return Result;
}

QChar FirstChar(QStringView S) {
    return S.isEmpty() ? QChar(0) : S.front();
}
QChar LastChar(QStringView S) {
    return S.isEmpty() ? QChar(0) : S.back();
}

QChar CharAt(QStringView S, qsizetype I) {
    return I < 1 || I > S.size() ? QChar(0) : S[I - 1];
}

bool StartsWith(QStringView Prefix, QStringView S) {
    return S.startsWith(Prefix, Qt::CaseSensitive);
}

// ASCII letters only. Flipping bit 0x20 switches case, so a lower first letter is raised and every
// later capital is lowered: "hELLO" gives "Hello". Other characters stay as they are.
QString FirstUpper(const QString& S) {
    QString Result = S;
    for (qsizetype I = 0; I < Result.size(); ++I) {
        const QChar C = Result[I];
        if (I == 0 ? IsSmall(C) : IsCapital(C))
            Result[I] = QChar(C.unicode() ^ 0x20);
    }
    return Result;
}

// A blank goes only between a small letter and a capital: "MyFileName" gives "My File Name", while
// "HTTPServer" stays unchanged.
QString AddSpaces(const QString& S) {
    QString Result;
    Result.reserve(S.size() + S.size() / 4);
    for (qsizetype I = 0; I < S.size(); ++I) {
        if (I > 0 && IsCapital(S[I]) && IsSmall(S[I - 1]))
            Result += u' ';
        Result += S[I];
    }
    return Result;
}

QString PluralS(int64_t N) {
    return N == 1 || N == -1 ? QString() : QStringLiteral("s");
}

QString MakeIdent(const QString& S) {
    QString Result;
    Result.reserve(S.size() + 1);
    for (QChar C : S) {
        const TCharType Type = CharType(StdCharTable, C);
        if (Type == ctLetter || Type == ctNumber)
            Result += C;
    }
    // An "N" in front keeps the result non-empty and stops it from starting with a digit: "1st"
    // gives "N1st".
    if (Result.isEmpty() || IsDigit(Result[0]))
        Result.prepend(u'N');
    return Result;
}

void EnumNames(const char* Identifiers, QStringList& Names, bool Spaced) {
    Names.clear();
    const QStringList Ids = QString::fromLatin1(Identifiers).split(u',');
    for (const QString& Id : Ids) {
        // Each trimmed name loses its first two characters, so "abFirstName" gives "FirstName", or
        // "First Name" with Spaced.
        const QString Name = DelFirst(Id.trimmed(), 2);
        Names += Spaced ? AddSpaces(Name) : Name;
    }
}

// A polynomial hash over UTF-16 units that wraps modulo 2^32: "ab" gives 97 * 31 + 98 = 3105.
uint32_t TextHash(QStringView S) {
    uint32_t H = 0;
    for (QChar C : S)
        H = H * 31 + C.unicode();
    return H;
}

// Returns the 1-based position of the first match met while walking from From toward To, both
// clamped to the possible start positions. It walks backwards when From > To. Returns 0 when there
// is no match or Sub is empty or longer than S. For "abcabc" and "bc" with From 9 and To 1, the
// walk starts at 5 and returns 5.
qsizetype PosFrom(QStringView Sub, QStringView S, qsizetype From, qsizetype To) {
    if (Sub.isEmpty() || Sub.size() > S.size())
        return 0;
    const qsizetype Last = S.size() - Sub.size() + 1;
    From = std::clamp<qsizetype>(From, 1, Last);
    To = std::clamp<qsizetype>(To, 1, Last);
    const qsizetype Step = From < To ? 1 : -1;
    for (qsizetype P = From;; P += Step) {
        if (S.sliced(P - 1, Sub.size()) == Sub)
            return P;
        if (P == To)
            return 0;
    }
}

qsizetype PosFrom(QStringView Sub, QStringView S, qsizetype From) {
    return PosFrom(Sub, S, From, S.size());
}

void ReplaceAll(QString& S, const QString& Find, const QString& Replace) {
    if (!Find.isEmpty())
        S.replace(Find, Replace);
}

QString ReplaceAllCopy(const QString& S, const QString& Find, const QString& Replace) {
    QString Result = S;
    ReplaceAll(Result, Find, Replace);
    return Result;
}

// Walks the end positions from left to right. At each end it replaces the first Find in list order
// that ends there and lies wholly after the last replacement. A match that ends earlier therefore
// wins: for "abc" with Finds "bc" and "b", "b" is replaced and "bc" never matches. Replaced text
// is never searched again. Extra entries in the longer list are ignored.
void ReplaceMulti(QString& S, const QStringList& Finds, const QStringList& Replaces) {
    const qsizetype Count = std::min(Finds.size(), Replaces.size());
    QString Result;
    qsizetype Pending = 0; // start of the text not yet copied to Result
    for (qsizetype End = 1; End <= S.size(); ++End) {
        for (qsizetype I = 0; I < Count; ++I) {
            const QString& Find = Finds[I];
            if (Find.isEmpty() || End - Pending < Find.size() ||
                QStringView(S).sliced(End - Find.size(), Find.size()) != Find)
                continue;
            Result += QStringView(S).sliced(Pending, End - Find.size() - Pending);
            Result += Replaces[I];
            Pending = End;
            break;
        }
    }
    // Pending stays 0 only when nothing matched, and then S is left untouched.
    if (Pending == 0)
        return;
    Result += QStringView(S).sliced(Pending);
    S = Result;
}

// For "ab,cd" read from Index 1 up to ",", the result is "ab" and Index becomes 4, just past the
// ",". When C is missing, the rest of the text is returned and Index becomes size + 2.
QString ReadUntil(QStringView S, qsizetype& Index, QChar C) {
    const qsizetype Start = StartOffset(Index);
    qsizetype I = Start;
    while (I < S.size() && S[I] != C)
        ++I;
    Index = I + 2;
    return Start < S.size() ? S.sliced(Start, I - Start).toString() : QString();
}

QString ReadLine(QStringView S, qsizetype& Index) {
    const qsizetype Start = StartOffset(Index);
    qsizetype I = Start;
    while (I < S.size() && S[I] != u'\r' && S[I] != u'\n')
        ++I;
    const QString Line = Start < S.size() ? S.sliced(Start, I - Start).toString() : QString();
    // A CR LF pair counts as one line end, so "a\r\nb" read from Index 1 gives "a" and Index 4.
    if (I < S.size())
        I += S[I] == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n' ? 2 : 1;
    Index = I + 1;
    return Line;
}

void SkipSpaces(QStringView S, qsizetype& Index) {
    qsizetype I = StartOffset(Index);
    while (I < S.size() && (S[I] == u' ' || S[I] == u'\t'))
        ++I;
    Index = I + 1;
}

int32_t ReadInt(QStringView S, qsizetype& Index) {
    return ReadIntT<int32_t>(S, Index);
}
int64_t ReadInt64(QStringView S, qsizetype& Index) {
    return ReadIntT<int64_t>(S, Index);
}

// Reads from the start and ignores whatever follows the number: "12abc" gives 12, and text with no
// number gives 0.
int32_t TextToInt(QStringView S) {
    qsizetype Index = 1;
    return ReadInt(S, Index);
}

int64_t TextToInt64(QStringView S) {
    qsizetype Index = 1;
    return ReadInt64(S, Index);
}
