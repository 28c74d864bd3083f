/*
 * Checks the default character classification. Each pair gives a UTF-16 code unit and the class
 * that CharType must report for it under StdCharTable. The pairs cover blanks, line ends,
 * operators, digits and letters, plus control, punctuation and above-255 codes that must all be
 * illegal.
 */
#include "core/uCharTable.h"

#include <gtest/gtest.h>

namespace {

TEST(CharTable, DefaultClasses) {
    const std::pair<char16_t, TCharType> Cases[] = {
        {u'\t', ctBlank},       {u' ', ctBlank},        {u'\n', ctReturn},   {u'\r', ctReturn},
        {u'#', ctNumberPrefix}, {u'$', ctNumberPrefix}, {u'%', ctPercent},   {u'(', ctOpen},
        {u')', ctClose},        {u'*', ctMul},          {u'+', ctPlus},      {u'-', ctMinus},
        {u',', ctComma},        {u'.', ctPoint},        {u';', ctSemicolon}, {u'/', ctDiv},
        {u'0', ctNumber},       {u'9', ctNumber},       {u'A', ctLetter},    {u'Z', ctLetter},
        {u'_', ctLetter},       {u'a', ctLetter},       {u'z', ctLetter},    {u'^', ctExp},
        {0, ctIllegal},         {11, ctIllegal},        {u'@', ctIllegal},   {u'[', ctIllegal},
        {u'`', ctIllegal},      {u'{', ctIllegal},      {0xE9, ctIllegal},   {0xFF, ctIllegal},
        {0x100, ctIllegal},     {0x17E, ctIllegal},
    };
    // The failure message prints the numeric code, since many cases are control or non-ASCII
    // characters that would not show readably.
    for (const auto& [Code, Type] : Cases)
        EXPECT_EQ(CharType(StdCharTable, QChar(Code)), Type) << int(Code);
}

} // namespace
