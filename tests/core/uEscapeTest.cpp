/*
 * Tests AddEscape and RemoveEscape. AddEscape replaces line ends and other named control
 * characters with backslash escapes and doubles backslashes, leaving other controls, DEL, quotes
 * and non-ASCII characters as they are; RemoveEscape must undo it exactly. RemoveEscape also reads
 * hex, Unicode and octal escapes, and an unknown escape yields the character after the backslash.
 */
#include "core/uEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(Escape, AddEscapeKeepsEveryEntryOnOneLine) {
    const struct {
        QString Text;
        QString Expected;
    } Cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {QStringLiteral("C:\\dir"), QStringLiteral("C:\\\\dir")},
        {QString::fromUtf16(u"\a\b\t\n\v\f\r\x1b\\"),
         QStringLiteral("\\a\\b\\t\\n\\v\\f\\r\\e\\\\")},
        {QString::fromUtf16(u"\x01\x7f\u00e9\""), QString::fromUtf16(u"\x01\x7f\u00e9\"")},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(AddEscape(Case.Text), Case.Expected) << Case.Expected.toStdString();
        EXPECT_EQ(RemoveEscape(AddEscape(Case.Text)), Case.Text);
    }
}

TEST(Escape, RemoveEscapeReadsNumericAndUnknownEscapes) {
    const struct {
        QString Text;
        QString Expected;
    } Cases[] = {
        {QStringLiteral("\\x41B"), QStringLiteral("AB")}, // at most 2 hex digits
        {QStringLiteral("\\x4g"), QStringLiteral("\x04g")},
        {QStringLiteral("\\u00e9\\U00C9"), QString::fromUtf16(u"\u00e9\u00c9")},
        {QStringLiteral("\\101"), QStringLiteral("A")},
        {QStringLiteral("\\1012"), QStringLiteral("A2")}, // at most 3 octal digits
        {QStringLiteral("\\501"), QStringLiteral("A")},   // 321 modulo 256
        {QStringLiteral("\\78"), QStringLiteral("\a8")},
        {QStringLiteral("\\q\\\"\\'\\?"), QStringLiteral("q\"'?")},
        {QStringLiteral("\\E"), QStringLiteral("\x1b")},
        {QStringLiteral("end\\"), QStringLiteral("end")},
        {QStringLiteral("\\x"), QString(QChar(0))},
        {QStringLiteral("\\0"), QString(QChar(0))},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(RemoveEscape(Case.Text), Case.Expected) << Case.Text.toStdString();
}

} // namespace
