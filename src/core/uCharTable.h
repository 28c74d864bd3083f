#pragma once
// Character classes of the expression scanner and the default class table.
// The table covers the codes 0..255; every character above 255 is ctIllegal.

#include <QChar>

#include <array>
#include <cstdint>

enum TCharType : uint8_t {
    ctLetter,
    ctLastLetter,
    ctBlank,
    ctReturn,
    ctDollar,
    ctIllegal,
    ctNumber,
    ctNumberPrefix,
    ctPlus,
    ctMinus,
    ctExp,
    ctMul,
    ctDiv,
    ctOpen,
    ctClose,
    ctPoint,
    ctComma,
    ctSemicolon,
    ctPercent
};

// Class of every code 0..255.
using TCharTable = std::array<TCharType, 256>;

// The default table: Tab and space ctBlank; LF and CR ctReturn; "#" and "$"
// ctNumberPrefix; "%" ctPercent; "(" ctOpen; ")" ctClose; "*" ctMul; "+"
// ctPlus; "-" ctMinus; "," ctComma; "." ctPoint; ";" ctSemicolon; "/" ctDiv;
// "0".."9" ctNumber; "A".."Z", "_", "a".."z" ctLetter; "^" ctExp; every other
// code ctIllegal.
constexpr TCharTable MakeStdCharTable() {
    TCharTable Table;
    Table.fill(ctIllegal);
    Table['\t'] = ctBlank;
    Table[' '] = ctBlank;
    Table['\n'] = ctReturn;
    Table['\r'] = ctReturn;
    Table['#'] = ctNumberPrefix;
    Table['$'] = ctNumberPrefix;
    Table['%'] = ctPercent;
    Table['('] = ctOpen;
    Table[')'] = ctClose;
    Table['*'] = ctMul;
    Table['+'] = ctPlus;
    Table['-'] = ctMinus;
    Table[','] = ctComma;
    Table['.'] = ctPoint;
    Table[';'] = ctSemicolon;
    Table['/'] = ctDiv;
    Table['^'] = ctExp;
    Table['_'] = ctLetter;
    for (int C = '0'; C <= '9'; ++C)
        Table[C] = ctNumber;
    for (int C = 'A'; C <= 'Z'; ++C) {
        Table[C] = ctLetter;
        Table[C + 'a' - 'A'] = ctLetter;
    }
    return Table;
}

inline constexpr TCharTable StdCharTable = MakeStdCharTable();

// The class of C in Table; ctIllegal for every character above 255.
constexpr TCharType CharType(const TCharTable& Table, QChar C) {
    return C.unicode() < Table.size() ? Table[C.unicode()] : ctIllegal;
}
