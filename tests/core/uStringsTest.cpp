/*
 * Checks the text helpers of uStrings.h on QString: trimming and cutting, 1-based character access
 * and search, the case and spacing of names, identifiers, enum names, a hash, pattern replacement,
 * and reading lines, fields and integers. Positions in these helpers count from 1. The readers
 * move the index they are given past what they read, so each call continues where the previous one
 * stopped. Out-of-range positions and counts give empty text, zero or the nearest valid position,
 * as the cases check.
 */
#include "core/uStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// Declares TTestLevel, whose value names carry the tl prefix that EnumNames drops below.
DECLARE_ENUM(TTestLevel, uint8_t, tlConfirmation, tlDebug, tlFatalError, tlNone)

namespace {

TEST(Strings, TrimmingRemovesOnlyTheGivenCharacters) {
    struct Case {
        QString S, Beg, End, Both;
    };
    // Code zero, tab, vertical tab, CR, LF and space are removed from an edge, but form feed is
    // kept, so "x y \f" keeps its end.
    const Case Cases[] = {
        {QStringLiteral("\t a\r"), QStringLiteral("a\r"), QStringLiteral("\t a"),
         QStringLiteral("a")},
        {QString(QChar(0)) + QStringLiteral("\v\n x y \f"), QStringLiteral("x y \f"),
         QString(QChar(0)) + QStringLiteral("\v\n x y \f"), QStringLiteral("x y \f")},
        {QStringLiteral(" \t\r\n "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S.toStdString());
        QString Beg = C.S, End = C.S;
        DelBegSpace(Beg);
        DelEndSpace(End);
        EXPECT_EQ(Beg, C.Beg);
        EXPECT_EQ(End, C.End);
        EXPECT_EQ(DelBESpaceCopy(C.S), C.Both);
    }

    // A character above 255 never belongs to a set, whatever its low byte.
    QString S = QStringLiteral("\u0178xy\u0179");
    DelBeg(S, TCharSet{0x78, 0x79});
    DelEnd(S, TCharSet{0x78, 0x79});
    EXPECT_EQ(S, QStringLiteral("\u0178xy\u0179"));
    DelEnd(S, TCharSet{0x179}); // ignored: above 255
    EXPECT_EQ(S, QStringLiteral("\u0178xy\u0179"));

    S = QStringLiteral("a//b//");
    // DelEndChar removes every trailing slash, not just one, while DelCharCopy removes slashes
    // anywhere in the text.
    DelEndChar(S, u'/');
    EXPECT_EQ(S, QStringLiteral("a//b"));
    EXPECT_EQ(DelCharCopy(QStringLiteral("a/b/c/"), u'/'), QStringLiteral("abc"));
}

TEST(Strings, DelFirstAndDelLastKeepTheTextForCountsBelowOne) {
    struct Case {
        qsizetype N;
        const char16_t *First, *Last;
    };
    // Counts below one keep the whole text, and counts at or beyond the length of 4 leave it
    // empty.
    const Case Cases[] = {
        {-2, u"abcd", u"abcd"}, {0, u"abcd", u"abcd"}, {1, u"bcd", u"abc"},
        {3, u"d", u"a"},        {4, u"", u""},         {9, u"", u""},
    };
    const QString S = QStringLiteral("abcd");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.N);
        EXPECT_EQ(DelFirst(S, C.N), QString::fromUtf16(C.First));
        EXPECT_EQ(DelLast(S, C.N), QString::fromUtf16(C.Last));
    }
}

TEST(Strings, CuttingRoutines) {
    // Only trailing digits and one underscore before them are cut, so "a__2" keeps one underscore
    // and "Edit_", with no digits, is unchanged.
    const std::pair<const char*, const char*> Suffixes[] = {
        {"Button12", "Button"}, {"Edit_3", "Edit"}, {"123", ""},    {"_7", ""},
        {"Edit_", "Edit_"},     {"A1b", "A1b"},     {"a__2", "a_"}, {"", ""},
    };
    for (const auto& [S, Expected] : Suffixes)
        EXPECT_EQ(DelNumberSuffix(S), QString(Expected)) << S;

    // "&&" stands for one literal ampersand and every other ampersand is dropped, so "&&&x" gives
    // "&x".
    const std::pair<const char*, const char*> Ampersands[] = {
        {"&File", "File"}, {"a&&b", "a&b"}, {"&&&x", "&x"}, {"end&", "end"}, {"none", "none"},
    };
    for (const auto& [S, Expected] : Ampersands)
        EXPECT_EQ(DelAmpersands(S), QString(Expected)) << S;

    // A quote is removed from each end separately, so a lone quote counts as both ends and three
    // quotes leave only the middle one.
    const std::pair<const char*, const char*> Quotes[] = {
        {"\"a b\"", "a b"}, {"\"a", "a"}, {"a\"", "a"}, {"\"", ""}, {"\"\"\"", "\""}, {"a", "a"},
    };
    for (const auto& [S, Expected] : Quotes)
        EXPECT_EQ(UnquoteTextCopy(S), QString(Expected)) << S;
    EXPECT_EQ(QuoteText(QStringLiteral("a b")), QStringLiteral("\"a b\""));

    // A slash is added only when one is missing, and empty text stays empty.
    EXPECT_EQ(CorrectDirCopy(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(CorrectDirCopy(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    EXPECT_EQ(CorrectDirCopy(QString()), QString());
}

TEST(Strings, CharacterAccessGivesCodeZeroOutsideTheText) {
    const QString S = QStringLiteral("abc");
    EXPECT_EQ(FirstChar(S), u'a');
    EXPECT_EQ(LastChar(S), u'c');
    EXPECT_EQ(FirstChar(u""), QChar(0));
    EXPECT_EQ(LastChar(u""), QChar(0));
    // Counting starts at 1, so 1 is 'a' and 3 is the last 'c'; 0, 4 and negative positions give
    // code zero.
    EXPECT_EQ(CharAt(S, 1), u'a');
    EXPECT_EQ(CharAt(S, 3), u'c');
    EXPECT_EQ(CharAt(S, 0), QChar(0));
    EXPECT_EQ(CharAt(S, 4), QChar(0));
    EXPECT_EQ(CharAt(S, -5), QChar(0));

    // The prefix is the first argument and the text is the second; an empty prefix matches.
    EXPECT_TRUE(StartsWith(u"ab", S));
    EXPECT_TRUE(StartsWith(u"", S));
    EXPECT_FALSE(StartsWith(u"AB", S));
    EXPECT_FALSE(StartsWith(u"abcd", S));
}

TEST(Strings, CaseAndSpacingOfNames) {
    // The first character is made upper case and the rest lower case. A leading digit stays and
    // the rest is still lowered, and UTF-8 accented letters follow the same rule.
    const std::pair<const char*, const char*> Upper[] = {
        {"hELLO", "Hello"},
        {"x", "X"},
        {"", ""},
        {"1ABC", "1abc"},
        {"\xc3\x89T\xc3\x89", "\xc3\x89t\xc3\x89"},
    };
    for (const auto& [S, Expected] : Upper)
        EXPECT_EQ(FirstUpper(QString::fromUtf8(S)), QString::fromUtf8(Expected)) << S;

    // A space goes in only where a capital follows a lowercase letter directly, so runs of
    // capitals and a digit before a capital get none.
    const std::pair<const char*, const char*> Spaced[] = {
        {"FatalError", "Fatal Error"},
        {"ABCdef", "ABCdef"},
        {"aBcD", "a Bc D"},
        {"a1B", "a1B"},
        {"", ""},
    };
    for (const auto& [S, Expected] : Spaced)
        EXPECT_EQ(AddSpaces(S), QString(Expected)) << S;

    // Only 1 and -1 take no ending; zero takes "s".
    EXPECT_EQ(PluralS(1), QString());
    EXPECT_EQ(PluralS(-1), QString());
    EXPECT_EQ(PluralS(0), QStringLiteral("s"));
    EXPECT_EQ(PluralS(2), QStringLiteral("s"));
}

TEST(Strings, MakeIdentKeepsLettersAndDigits) {
    // ASCII letters, digits and underscores are kept, while accented letters and symbols are
    // dropped. "N" is put in front when the result is empty or starts with a digit.
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("3 dB"), QStringLiteral("N3dB")},
        {QString(), QStringLiteral("N")},
        {QStringLiteral("+-*/ "), QStringLiteral("N")},
        {QStringLiteral("my_var.2"), QStringLiteral("my_var2")},
        {QStringLiteral("\u00e9t\u00e9 \u010das"), QStringLiteral("tas")},
    };
    for (const auto& [S, Expected] : Cases)
        EXPECT_EQ(MakeIdent(S), Expected) << S.toStdString();
}

TEST(Strings, EnumNamesDropThePrefix) {
    // "stale" disappears, so the list is replaced, not appended to.
    QStringList Names{QStringLiteral("stale")};
    EnumNames<TTestLevel>(Names, false);
    EXPECT_EQ(Names, QStringList({"Confirmation", "Debug", "FatalError", "None"}));
    // Passing true spaces the names the way AddSpaces does.
    EnumNames<TTestLevel>(Names, true);
    ASSERT_EQ(Names.size(), 4);
    EXPECT_EQ(Names[tlFatalError], QStringLiteral("Fatal Error"));
    EXPECT_EQ(Names[tlNone], QStringLiteral("None"));
}

TEST(Strings, TextHashIsModulo2To32) {
    // Each character does H = H*31 + code, so "AB" gives 65*31 + 66 = 2081.
    EXPECT_EQ(TextHash(u"A"), 65u);
    EXPECT_EQ(TextHash(u"AB"), 65u * 31 + 66);
    EXPECT_EQ(TextHash(u""), 0u);
    // Forty characters of 0xFFFF overflow 32 bits many times; the loop recomputes the hash in 64
    // bits with an explicit modulo of 2^32.
    const QString Long(40, QChar(0xFFFF));
    uint64_t H = 0;
    for (int I = 0; I < Long.size(); ++I)
        H = (H * 31 + 0xFFFF) % (uint64_t(1) << 32);
    EXPECT_EQ(TextHash(Long), uint32_t(H));
}

TEST(Strings, PosFromScansInEitherDirection) {
    struct Case {
        const char16_t* Sub;
        qsizetype From, To, Expected;
    };
    const QString S = QStringLiteral("abcab");
    // The result is the 1-based start of a match. Start positions are tried from From toward To,
    // backward when From > To, and 0 means none. Bounds outside 1..Length-Sub+1 act as the nearest
    // valid start, so 99..99 finds 4 and -3..0 finds 1. "ca" from 5 to 4 only tries start 4 and
    // misses the match at 3.
    const Case Cases[] = {
        {u"ab", 5, 1, 4}, {u"ab", 2, 5, 4}, {u"ab", 1, 5, 1},     {u"ab", 3, 1, 1},
        {u"ab", 2, 2, 0}, {u"ab", 4, 4, 4}, {u"ab", -3, 0, 1},    {u"ab", 99, 99, 4},
        {u"ca", 1, 5, 3}, {u"ca", 5, 4, 0}, {u"", 1, 5, 0},       {u"abcabc", 1, 9, 0},
        {u"x", 1, 5, 0},  {u"b", 5, 1, 5},  {u"abcab", 9, -9, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << QString::fromUtf16(C.Sub).toStdString() << " " << C.From << ".." << C.To);
        EXPECT_EQ(PosFrom(C.Sub, S, C.From, C.To), C.Expected);
    }
    // Without To the scan runs forward from 2 and finds the second "ab" at 4.
    EXPECT_EQ(PosFrom(u"ab", S, 2), 4);
}

TEST(Strings, ReplaceAllContinuesAfterTheInsertedText) {
    // The search resumes after the inserted text, so replacing "a" with "aa" does not loop. In
    // "aaa" only one "aa" is taken, from the left.
    EXPECT_EQ(ReplaceAllCopy(QStringLiteral("aba"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aabaa"));
    EXPECT_EQ(ReplaceAllCopy(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")),
              QStringLiteral("ba"));
    EXPECT_EQ(ReplaceAllCopy(QStringLiteral("%%1"), QStringLiteral("%1"), QStringLiteral("x")),
              QStringLiteral("%x"));
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAllCopy(QStringLiteral("abc"), QString(), QStringLiteral("x")),
              QStringLiteral("abc"));
}

TEST(Strings, ReplaceMultiReplacesEveryPatternOnce) {
    const QStringList Finds{QStringLiteral("%1"), QStringLiteral("%2")};
    struct Case {
        const char *S, *First, *Second, *Expected;
    };
    // Each pattern pairs with the replacement at the same index, and the text is scanned once from
    // left to right. An empty replacement deletes the match, and "%1" also matches the start of
    // "%10", leaving its "0".
    const Case Cases[] = {
        {"'%1' expected but '%2' found", "x", "y", "'x' expected but 'y' found"},
        {"%2 before %1", "a", "b", "b before a"},
        {"%%1", "x", "y", "%x"}, // overlapping start
        {"%%%2%", "x", "y", "%%y%"},
        {"%1", "%2", "z", "%2"}, // inserted text is not searched again
        {"%1%1%2", "", "-", "-"},
        {"no marks %", "x", "y", "no marks %"},
        {"%3 and %10", "a", "b", "%3 and a0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S);
        QString S = C.S;
        ReplaceMulti(S, Finds, {C.First, C.Second});
        EXPECT_EQ(S, QString(C.Expected));
    }

    // At one character the first pattern in order that ends there wins.
    QString S = QStringLiteral("xabc");
    ReplaceMulti(S, {QStringLiteral("bc"), QStringLiteral("abc")}, {"1", "2"});
    EXPECT_EQ(S, QStringLiteral("xa1"));
    S = QStringLiteral("xabc");
    ReplaceMulti(S, {QStringLiteral("abc"), QStringLiteral("bc")}, {"1", "2"});
    EXPECT_EQ(S, QStringLiteral("x1"));
    // Patterns without a replacement and empty patterns are ignored.
    S = QStringLiteral("abc");
    // The empty first pattern leaves "1" unused, and "c" has no replacement at index 2, so only
    // "b" changes.
    ReplaceMulti(S, {QString(), QStringLiteral("b"), QStringLiteral("c")}, {"1", "2"});
    EXPECT_EQ(S, QStringLiteral("a2c"));
}

TEST(Strings, ReadUntilWalksAText) {
    const QString S = QStringLiteral("12/5/2011");
    qsizetype Index = 1;
    // The field before the next separator is returned, and Index moves just past it: the slash at
    // 3 leaves Index at 4.
    EXPECT_EQ(ReadUntil(S, Index, u'/'), QStringLiteral("12"));
    EXPECT_EQ(Index, 4);
    EXPECT_EQ(ReadUntil(S, Index, u'/'), QStringLiteral("5"));
    EXPECT_EQ(Index, 6);
    // The last field has no separator, yet Index becomes 11, two past the length of 9.
    EXPECT_EQ(ReadUntil(S, Index, u'/'), QStringLiteral("2011"));
    EXPECT_EQ(Index, 11);
    EXPECT_EQ(ReadUntil(S, Index, u'/'), QString());

    Index = 0;
    // Index 0 reads from 1: the slash there gives an empty field and Index 2.
    EXPECT_EQ(ReadUntil(QStringLiteral("/x"), Index, u'/'), QString());
    EXPECT_EQ(Index, 2);
    Index = 3;
    // Starting past the end of "ab" gives empty text and still moves Index by one, to 4.
    EXPECT_EQ(ReadUntil(QStringLiteral("ab"), Index, u'/'), QString());
    EXPECT_EQ(Index, 4);
}

TEST(Strings, ReadLineTakesEachKindOfLineBreak) {
    // CR LF is one break and a lone CR or LF each end a line, so "\n\n" gives an empty line. After
    // "d" Index is 10, one past the length, and a further read returns empty without moving it.
    const QString S = QStringLiteral("a\r\nb\rc\n\nd");
    const QStringList Expected{"a", "b", "c", "", "d"};
    const qsizetype Indexes[] = {4, 6, 8, 9, 10};
    qsizetype Index = 1;
    for (int I = 0; I < Expected.size(); ++I) {
        EXPECT_EQ(ReadLine(S, Index), Expected[I]) << I;
        EXPECT_EQ(Index, Indexes[I]) << I;
    }
    EXPECT_EQ(ReadLine(S, Index), QString());
    EXPECT_EQ(Index, 10);

    Index = 1;
    // A trailing CR still ends the line, and Index moves past it to 3.
    EXPECT_EQ(ReadLine(u"x\r", Index), QStringLiteral("x"));
    EXPECT_EQ(Index, 3);
}

TEST(Strings, ReadIntReadsSignsAndDigits) {
    struct Case {
        const char* S;
        qsizetype Start;
        int64_t Value;
        qsizetype End;
    };
    // Leading spaces and tabs are skipped, then a run of signs in which each minus flips the sign,
    // then digits; Index stops on the first character after them, as " --5x" gives 5 with Index on
    // 'x' at 5. A sign followed by a space gives 0 with Index just past the sign. Text with no
    // number leaves Index alone, and a start below 1 reads from 1.
    const Case Cases[] = {
        {" --5x", 1, 5, 5}, {"+-7", 1, -7, 4}, {"\t 42 ", 1, 42, 5}, {"abc", 1, 0, 1},
        {"- 5", 1, 0, 2},   {"", 1, 0, 1},     {"a12", 2, 12, 4},    {"12", -4, 12, 3},
        {"007", 1, 7, 4},   {"-0", 1, 0, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S);
        qsizetype Index = C.Start;
        EXPECT_EQ(ReadInt(QString(C.S), Index), C.Value);
        EXPECT_EQ(Index, C.End);
        Index = C.Start;
        EXPECT_EQ(ReadInt64(QString(C.S), Index), C.Value);
        EXPECT_EQ(Index, C.End);
    }
    // Reading stops at the first non-digit, so ";3" is ignored.
    EXPECT_EQ(TextToInt(u"  -12;3"), -12);
    EXPECT_EQ(TextToInt64(u"9000000000"), int64_t(9000000000));
}

TEST(Strings, ReadIntSaturatesOutOfRangeNumbers) {
    constexpr int32_t Max4 = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min4 = std::numeric_limits<int32_t>::min();
    constexpr int64_t Max8 = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min8 = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* S;
        int32_t Int;
        int64_t Int64;
    };
    // Numbers out of range saturate at the type's limit instead of wrapping, and all their digits
    // are still consumed, so Index ends on the appended 'x'. A "--" in front makes the huge number
    // positive.
    const Case Cases[] = {
        {"2147483647", Max4, 2147483647},          {"2147483648", Max4, 2147483648},
        {"-2147483648", Min4, -2147483648LL},      {"-2147483649", Min4, -2147483649LL},
        {"4294967296", Max4, 4294967296},          {"9223372036854775807", Max4, Max8},
        {"9223372036854775808", Max4, Max8},       {"-9223372036854775808", Min4, Min8},
        {"--99999999999999999999999", Max4, Max8}, {"-99999999999999999999999", Min4, Min8},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S);
        const QString S = QString(C.S) + u'x';
        qsizetype Index = 1;
        EXPECT_EQ(ReadInt(S, Index), C.Int);
        EXPECT_EQ(CharAt(S, Index), u'x');
        Index = 1;
        EXPECT_EQ(ReadInt64(S, Index), C.Int64);
        EXPECT_EQ(CharAt(S, Index), u'x');
    }
}

TEST(Strings, DigitValueTable) {
    // The digits 0 to 9 map to 0 to 9, and letters of either case to 10 to 35. Any other code,
    // such as '/' and '@' just outside those ranges or codes above 127, gives 0, the same as '0'.
    EXPECT_EQ(DigitValue['0'], 0);
    EXPECT_EQ(DigitValue['9'], 9);
    EXPECT_EQ(DigitValue['A'], 10);
    EXPECT_EQ(DigitValue['z'], 35);
    EXPECT_EQ(DigitValue['Z'], 35);
    EXPECT_EQ(DigitValue['/'], 0);
    EXPECT_EQ(DigitValue['@'], 0);
    EXPECT_EQ(DigitValue[0xE9], 0);
}

} // namespace
