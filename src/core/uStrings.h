#pragma once
// Small text routines shared by the whole program: trimming and cutting,
// character access, searching and replacing, index-advancing readers for the
// small parsers (INI store, command line, version texts, number input),
// enumeration display names, identifier making and the string hash.
//
// Positions are 1-based: position 1 is the first UTF-16 code unit of a text
// (S[0]), position S.size() the last. Readers take the position as a variable
// Index and move it past what they read; an Index below 1 counts as 1.
// "Blank" means one of the characters #0, Tab, LF, #11, CR and space.
// In-place routines change their QString& argument; the "Copy" forms return
// a new text and leave the argument alone.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <initializer_list>

// A set of character codes 0..255. Characters above 255 never belong to it.
class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr TCharSet(std::initializer_list<char16_t> Codes) {
        for (char16_t Code : Codes)
            Include(Code);
    }
    // Adds Code; codes above 255 are ignored.
    constexpr void Include(char16_t Code) {
        if (Code < 256)
            FBits[Code >> 6] |= uint64_t(1) << (Code & 63);
    }
    constexpr bool Contains(QChar C) const {
        const char16_t Code = C.unicode();
        return Code < 256 && (FBits[Code >> 6] >> (Code & 63) & 1) != 0;
    }

private:
    std::array<uint64_t, 4> FBits{};
};

// The blank characters.
inline constexpr TCharSet BlankSet{0, '\t', '\n', 11, '\r', ' '};

// Value of a digit character code: "0".."9" give 0..9, "A".."Z" and "a".."z"
// give 10..35, every other code 0.
inline constexpr std::array<uint8_t, 256> DigitValue = [] {
    std::array<uint8_t, 256> Table{};
    for (int C = 0; C < 10; ++C)
        Table['0' + C] = uint8_t(C);
    for (int C = 0; C < 26; ++C) {
        Table['A' + C] = uint8_t(10 + C);
        Table['a' + C] = uint8_t(10 + C);
    }
    return Table;
}();

// --- Trimming and cutting

// Removes every occurrence of C.
void DelChar(QString& S, QChar C);
QString DelCharCopy(const QString& S, QChar C);

// Removes the leading / trailing characters that belong to Set.
void DelBeg(QString& S, const TCharSet& Set);
void DelEnd(QString& S, const TCharSet& Set);

// Removes the trailing run of C.
void DelEndChar(QString& S, QChar C);

// DelBeg / DelEnd / both with the blank set.
void DelBegSpace(QString& S);
void DelEndSpace(QString& S);
void DelBESpace(QString& S);
QString DelBESpaceCopy(const QString& S);

// S without its first / last N characters: S itself when N < 1, the empty
// text when N >= S.size().
QString DelFirst(const QString& S, qsizetype N);
QString DelLast(const QString& S, qsizetype N);

// S without its trailing decimal digits and, when digits were removed, without
// a "_" just before them: "Button12" gives "Button", "Edit_3" gives "Edit",
// "123" the empty text, "Edit_" stays.
QString DelNumberSuffix(const QString& S);

// S without accelerator marks: each "&" is dropped and the character after it
// is taken over unchanged, so "&&" gives "&".
QString DelAmpersands(const QString& S);

// A double quote + S + a double quote.
QString QuoteText(const QString& S);

// Removes a leading double quote, then a trailing double quote.
void UnquoteText(QString& S);
QString UnquoteTextCopy(const QString& S);

// Appends the directory separator "/" to a non-empty S that does not end
// with one.
void CorrectDir(QString& S);
QString CorrectDirCopy(const QString& S);

// --- Characters and comparison

// The first / last character of S; QChar(0) for an empty S.
QChar FirstChar(QStringView S);
QChar LastChar(QStringView S);
// The character at position I; QChar(0) when I < 1 or I > S.size().
QChar CharAt(QStringView S, qsizetype I);

// True when S begins with Prefix (exact comparison; true for an empty Prefix).
bool StartsWith(QStringView Prefix, QStringView S);

// The first character with "a".."z" made capital, the rest with "A".."Z" made
// small; other characters stay. Applies to texts of any length.
QString FirstUpper(const QString& S);

// A space inserted before every "A".."Z" that directly follows an "a".."z":
// "FatalError" gives "Fatal Error".
QString AddSpaces(const QString& S);

// "s" unless N is 1 or -1, then the empty text.
QString PluralS(int64_t N);

// Only the characters of class ctLetter or ctNumber of the default character
// table; "N" when none is left, and "N" put in front of a leading digit:
// "3 dB" gives "N3dB".
QString MakeIdent(const QString& S);

// --- Enumeration display names
//
// C++ enumerations carry no names at run time. An enumeration whose names are
// used as data is declared with DECLARE_ENUM, which also defines
// EnumIdentifiers(Name): its member identifiers as written, comma-separated.
//
//     DECLARE_ENUM(TMessageLevel, uint8_t, mlConfirmation, mlDebug, ...)
//     QStringList Names;
//     EnumNames<TMessageLevel>(Names, true); // Names[mlDebug] == "Debug"
//
// The members take no explicit values, so their ordinals run from 0. Use it
// at namespace scope.
#define DECLARE_ENUM(Name, Base, ...)                                                              \
    enum Name : Base { __VA_ARGS__ };                                                              \
    constexpr const char* EnumIdentifiers(Name) {                                                  \
        return #__VA_ARGS__;                                                                       \
    }

// Fills Names, indexed by ordinal, from a comma-separated list of member
// identifiers: each identifier less its first two characters (the type's
// prefix), with AddSpaces applied when Spaced ("mlFatalError" gives
// "FatalError", or "Fatal Error" when Spaced). Blanks around the identifiers
// are ignored. Names is replaced.
void EnumNames(const char* Identifiers, QStringList& Names, bool Spaced);

// EnumNames of an enumeration declared with DECLARE_ENUM.
template <typename TEnum>
void EnumNames(QStringList& Names, bool Spaced) {
    EnumNames(EnumIdentifiers(TEnum{}), Names, Spaced);
}

// h := h * 31 + c over the UTF-16 code units c of S, from h = 0, modulo 2^32.
uint32_t TextHash(QStringView S);

// --- Searching and replacing

// The first position of Sub met when scanning S from position From towards
// position To: forwards when From < To, backwards when From > To, only From
// itself when they are equal. From and To below 1 count as 1 and are limited
// to the last position where Sub fits. 0 when Sub is empty, longer than S or
// not found.
qsizetype PosFrom(QStringView Sub, QStringView S, qsizetype From, qsizetype To);
// PosFrom(Sub, S, From, S.size()).
qsizetype PosFrom(QStringView Sub, QStringView S, qsizetype From);

// Replaces every occurrence of Find by Replace, scanning left to right and
// continuing after each inserted Replace. An empty Find changes nothing.
void ReplaceAll(QString& S, const QString& Find, const QString& Replace);
QString ReplaceAllCopy(const QString& S, const QString& Find, const QString& Replace);

// Replaces several patterns in one left-to-right pass: at each character the
// patterns are tried in order, and the first one that ends there (within the
// text not yet replaced) is replaced by Replaces[i]; the walk continues after
// the inserted text, which is not searched again. Overlapping starts are
// found: "%1" is found in "%%1". Empty patterns and patterns without a
// replacement (i >= Replaces.size()) are ignored.
void ReplaceMulti(QString& S, const QStringList& Finds, const QStringList& Replaces);

// --- Index-advancing readers

// The characters from Index up to, not including, the next C; Index moves
// past that C, or to S.size() + 2 when no C follows.
QString ReadUntil(QStringView S, qsizetype& Index, QChar C);

// The characters from Index up to the next CR or LF; Index moves past the
// line break (CR, CR LF or LF), or to S.size() + 1 when none follows.
QString ReadLine(QStringView S, qsizetype& Index);

// Moves Index over Tab and space characters.
void SkipSpaces(QStringView S, qsizetype& Index);

// SkipSpaces, then any number of "+" and "-" (each "-" flips the sign), then
// the decimal digits up to the first non-digit, with Index moved past them.
// No digits give 0. A number beyond the type's range saturates at its limit
// (the minimum when negative); Index still moves past all its digits.
int32_t ReadInt(QStringView S, qsizetype& Index);
int64_t ReadInt64(QStringView S, qsizetype& Index);

// ReadInt / ReadInt64 from position 1; what follows the number is ignored.
int32_t TextToInt(QStringView S);
int64_t TextToInt64(QStringView S);
