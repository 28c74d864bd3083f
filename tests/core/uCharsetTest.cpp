/*
 * Tests the charset conversions: Czech and Polish text round-tripped through UTF-8 and three
 * single-byte code pages, the exact bytes letters take in each page, and diacritics dropped for
 * ASCII. Characters a target cannot hold must become one question mark each, and unknown charset
 * codes must be rejected without touching the data. It also covers UTF-8 decoding, upper-casing
 * and the Ansi functions, which follow the C library's LC_CTYPE locale. ConvertCharset rewrites a
 * byte array in place and returns false on failure, while ConvertCharsetCopy returns a converted
 * copy and reports success through an optional flag.
 */
#include "core/uCharset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The sample texts are full of letters with diacritics; CzechAscii and PolishAscii below are the
// exact output expected when each is converted to ASCII.
const QString Czech = QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd "
                                     "k\u016f\u0148 \u00fap\u011bl \u010f\u00e1belsk\u00e9 "
                                     "\u00f3dy. \u0158\u00cd\u0160\u017d\u0164\u010c\u00dd"
                                     "\u00c9\u016e\u0147\u00da\u011a\u010e\u00c1\u00d3");
const QString Polish = QStringLiteral("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 "
                                      "ja\u017a\u0144. \u0141\u00f3d\u017a, \u015al\u0105sk, "
                                      "\u017b\u00d3\u0141\u0106 \u0118\u015a\u0104\u0179\u0143");
const QByteArray CzechAscii = "Prilis zlutoucky kun upel dabelske ody. RISZTCYEUNUEDAO";
const QByteArray PolishAscii = "Zazolc gesla jazn. Lodz, Slask, ZOLC ESAZN";

// Comparing spaced hex text makes a failing EXPECT_EQ show readable byte values instead of raw
// high bytes.
std::string Hex(const QByteArray& Bytes) {
    return Bytes.toHex(' ').toStdString();
}

TEST(Charset, CentralEuropeanLettersSurviveEveryRoundTrip) {
    for (const QString& Text : {Czech, Polish}) {
        SCOPED_TRACE(Text.toStdString());
        const QByteArray Utf8 = TextToUtf8(Text);
        QByteArray Bytes = Utf8;
        // utf-8 -> 1250 -> 852 -> 8859-2 -> 1250 -> 8859-2 -> 852 -> utf-8
        const TCharset Path[] = {csUTF8,        csWindows1250, csIBM852, csISO8859_2,
                                 csWindows1250, csISO8859_2,   csIBM852, csUTF8};
        // Each step converts from the previous charset in Path to the next, so the eight entries
        // give seven conversions.
        for (size_t I = 1; I < std::size(Path); ++I) {
            ASSERT_TRUE(ConvertCharset(Bytes, Path[I - 1], Path[I]));
            if (Path[I] != csUTF8) {
                // Every letter of the sample texts takes one byte in each single-byte page, so the
                // byte count must equal the QString length; a shorter result would mean a letter
                // was lost or merged.
                EXPECT_EQ(Bytes.size(), Text.size()) << CharsetNames[Path[I]];
            }
        }
        // Ending back in UTF-8 with identical bytes proves that no page on the path dropped or
        // swapped a letter.
        EXPECT_EQ(Bytes, Utf8);
    }
}

TEST(Charset, LettersTakeTheBytesOfEachCodePage) {
    // c with caron, l with stroke, Z with caron.
    const QByteArray Utf8 = TextToUtf8(QStringLiteral("\u010d\u0142\u017d"));
    struct Case {
        TCharset Charset;
        QByteArray Bytes;
    };
    const Case Cases[] = {{csWindows1250, "\xe8\xb3\x8e"},
                          {csIBM852, "\x9f\x88\xa6"},
                          {csISO8859_2, "\xe8\xb3\xae"},
                          {csASCII, "clZ"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(CharsetNames[C.Charset]);
        EXPECT_EQ(Hex(ConvertCharsetCopy(Utf8, csUTF8, C.Charset)), Hex(C.Bytes));
        // ASCII is skipped in the reverse direction because the diacritics it dropped cannot be
        // restored.
        if (C.Charset != csASCII) {
            EXPECT_EQ(ConvertCharsetCopy(C.Bytes, C.Charset, csUTF8), Utf8);
        }
    }
    // 1250 and 8859-2 differ here, so a detour through another page shows.
    EXPECT_EQ(Hex(ConvertCharsetCopy("\x8e\x9a", csWindows1250, csISO8859_2)), Hex("\xae\xb9"));
}

TEST(Charset, AsciiDropsTheDiacriticsFromEverySource) {
    for (const auto& [Text, Ascii] :
         {std::pair{Czech, CzechAscii}, std::pair{Polish, PolishAscii}}) {
        const QByteArray Utf8 = TextToUtf8(Text);
        // The same ASCII text must come out whether the source is UTF-8 or any of the three code
        // pages.
        EXPECT_EQ(ConvertCharsetCopy(Utf8, csUTF8, csASCII), Ascii);
        for (TCharset Page : {csWindows1250, csIBM852, csISO8859_2}) {
            SCOPED_TRACE(CharsetNames[Page]);
            const QByteArray Bytes = ConvertCharsetCopy(Utf8, csUTF8, Page);
            EXPECT_EQ(ConvertCharsetCopy(Bytes, Page, csASCII), Ascii);
        }
    }
    // Croatian d with stroke, a no-break space, German sharp s, a micro sign.
    EXPECT_EQ(ConvertCharsetCopy(TextToUtf8(QStringLiteral("\u0110\u0111\u00a0\u00df\u00b5")),
                                 csUTF8, csASCII),
              QByteArray("Dd ??"));
}

TEST(Charset, MissingCharactersBecomeOneQuestionMarkEach) {
    struct Case {
        QByteArray In;
        TCharset From, To;
        QByteArray Out;
    };
    // Each case expects Ok to stay true: a character with no counterpart in the target is still a
    // successful conversion that yields a question mark.
    const Case Cases[] = {
        // euro sign and ellipsis exist in 1250 only
        {"a\x80\x85z", csWindows1250, csIBM852, "a??z"},
        {"a\x80\x85z", csWindows1250, csASCII, "a??z"},
        // undefined bytes of 1250
        {"\x81\x83\x98", csWindows1250, csUTF8, "???"},
        {"\x81", csWindows1250, csISO8859_2, "?"},
        // box drawing of 852
        {"\xc9\xcd\xbb", csIBM852, csWindows1250, "???"},
        // high bytes are no ASCII characters
        {"a\xe8", csASCII, csUTF8, "a?"},
        {"a\xe8", csASCII, csWindows1250, "a?"},
        // invalid UTF-8: a lone continuation byte, a truncated sequence
        {"a\x80z", csUTF8, csWindows1250, "a?z"},
        {"a\xc4", csUTF8, csIBM852, "a?"},
        // a character outside the 16-bit range gives one "?", not two
        {"a\xf0\x9f\x98\x80z", csUTF8, csISO8859_2, "a?z"},
        {"a\xf0\x9f\x98\x80z", csUTF8, csASCII, "a?z"},
        // control bytes below 128 stay
        {QByteArray("\x00\x01\x7f", 3), csIBM852, csWindows1250, QByteArray("\x00\x01\x7f", 3)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(CharsetNames[C.From]) + " -> " + CharsetNames[C.To] + ": " +
                     Hex(C.In));
        bool Ok = false;
        // Ok is preset to false, so the check below only passes if the call actually sets it.
        EXPECT_EQ(Hex(ConvertCharsetCopy(C.In, C.From, C.To, &Ok)), Hex(C.Out));
        EXPECT_TRUE(Ok);
    }
}

TEST(Charset, BadCodesLeaveTheBytesAlone) {
    const QByteArray In = "a\xe8";
    QByteArray Bytes = In;
    // These codes are unknown to ConvertCharset, so it returns false and must leave Bytes
    // untouched, as the comparison below confirms.
    EXPECT_FALSE(ConvertCharset(Bytes, TCharset(5), csUTF8));
    EXPECT_FALSE(ConvertCharset(Bytes, csWindows1250, TCharset(200)));
    EXPECT_EQ(Bytes, In);
    bool Ok = true;
    // With an unknown code the copy is the unchanged input and Ok is cleared; Ok starts out true
    // to make that visible.
    EXPECT_EQ(ConvertCharsetCopy(In, TCharset(9), csASCII, &Ok), In);
    EXPECT_FALSE(Ok);

    // The same charset on both sides changes nothing, not even invalid bytes.
    EXPECT_TRUE(ConvertCharset(Bytes, csUTF8, csUTF8));
    EXPECT_TRUE(ConvertCharset(Bytes, csASCII, csASCII));
    EXPECT_EQ(Bytes, In);
}

TEST(Charset, Utf8AndUpperCase) {
    // The appended character lies outside the 16-bit range, so the UTF-8 round trip also covers
    // surrogate pairs.
    const QString Text = Czech + QStringLiteral("\U0001F600");
    EXPECT_EQ(Utf8ToText(TextToUtf8(Text)), Text);
    // An invalid UTF-8 byte decodes to the replacement character U+FFFD.
    EXPECT_EQ(Utf8ToText("a\xff"), QStringLiteral("a\ufffd"));
    // Only a leading byte order mark is removed; one later in the text stays as U+FEFF.
    EXPECT_EQ(Utf8ToText("\xef\xbb\xbfx\xef\xbb\xbf"), QStringLiteral("x\ufeff"));
    // Accented lowercase letters must map to their uppercase forms, while digits and spaces pass
    // unchanged.
    EXPECT_EQ(UpperCaseText(QStringLiteral("\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 x1")),
              QStringLiteral("\u017dLU\u0164OU\u010cK\u00dd K\u016e\u0147 X1"));
}

// Switches the C library's character type locale for one test.
class TCtypeLocale {
public:
    // The old locale name is copied into a std::string at once, because the string setlocale
    // returns may be overwritten by the next setlocale call.
    explicit TCtypeLocale(const char* Name) : FOld(setlocale(LC_CTYPE, nullptr)) {
        FSet = setlocale(LC_CTYPE, Name) != nullptr;
    }
    // Restoring in the destructor puts the old locale back even when an ASSERT ends the test
    // early.
    ~TCtypeLocale() { setlocale(LC_CTYPE, FOld.c_str()); }
    // Set tells whether the system accepted the requested locale; the tests assert on it before
    // relying on the locale.
    bool Set() const { return FSet; }

private:
    std::string FOld;
    bool FSet = false;
};

TEST(Charset, AnsiFollowsTheLocaleCharset) {
    const QString Text = QStringLiteral("a\u00e9\u010d");
    {
        // Under a UTF-8 locale the Ansi charset is UTF-8 itself, so TextToAnsi and AnsiToText must
        // agree with the UTF-8 functions.
        TCtypeLocale Locale("C.UTF-8");
        ASSERT_TRUE(Locale.Set());
        EXPECT_EQ(AnsiCharsetName(), QByteArray("UTF-8"));
        EXPECT_EQ(TextToAnsi(Text), TextToUtf8(Text));
        EXPECT_EQ(AnsiToText(TextToUtf8(Text)), Text);
    }
    {
        // The plain C locale's charset is ASCII.
        TCtypeLocale Locale("C");
        ASSERT_TRUE(Locale.Set());
        // Each character above 127 becomes one question mark, and so does a character outside the
        // 16-bit range on the next line.
        EXPECT_EQ(TextToAnsi(Text), QByteArray("a??"));
        EXPECT_EQ(TextToAnsi(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
        // A high byte read in an ASCII locale decodes to the replacement character.
        EXPECT_EQ(AnsiToText("a\xe9z"), QStringLiteral("a\ufffdz"));
        // A 10000-byte input must convert completely, so the result has the same length.
        EXPECT_EQ(AnsiToText(QByteArray(10000, 'q')), QString(10000, u'q'));
    }
}

} // namespace
