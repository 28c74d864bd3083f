#pragma once
// Conversions between the program's UTF-16 text and byte texts: UTF-8, the
// locale's charset (the "ANSI" charset of files without a byte-order mark),
// and the legacy single-byte charsets of Central European texts.
//
// The code-page conversions use the C library's converter (iconv); nothing
// here throws. A byte with no character in its charset and a character with
// no byte in the target charset become "?" (see each routine), so a
// conversion never truncates its text.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// UTF-16 text of UTF-8 bytes; invalid sequences become U+FFFD. A leading
// byte-order mark is dropped.
QString Utf8ToText(const QByteArray& Bytes);

// UTF-8 bytes of S.
QByteArray TextToUtf8(const QString& S);

// S in capitals by the rules of the user's locale.
QString UpperCaseText(const QString& S);

// The name of the locale's charset as the C library reports it ("UTF-8" in
// the usual Linux locales).
QByteArray AnsiCharsetName();

// Text of bytes in the locale's charset; bytes that form no character there
// become U+FFFD. A charset the C library cannot convert is read as UTF-8.
QString AnsiToText(const QByteArray& Bytes);

// S in the locale's charset; characters that charset lacks become "?". A
// charset the C library cannot convert is written as UTF-8.
QByteArray TextToAnsi(const QString& S);

// Charsets of ConvertCharset, by code.
enum TCharset : uint8_t { csASCII, csWindows1250, csIBM852, csISO8859_2, csUTF8 };

inline constexpr int CharsetCount = 5;

// Names of the charsets, indexed by code.
inline constexpr std::array<const char*, CharsetCount> CharsetNames = {
    "ASCII", "windows-1250", "IBM852", "ISO-8859-2", "utf-8"};

// Recodes Bytes from the charset From to the charset To directly, character
// by character; nothing when From = To. Bytes below 128 stay in every
// single-byte charset. "?" stands for each byte that is no character of From
// (any byte from 128 up in ASCII, the undefined bytes of windows-1250), each
// invalid UTF-8 sequence, and each character that To lacks. To ASCII, every
// letter is written without its diacritics (z with caron gives "z", L with
// stroke "L"), a no-break space as a space, and anything else from 128 up as
// "?". So a single-byte To gets exactly one byte per character.
// Returns false, with Bytes unchanged, when From or To is no charset code or
// the system offers no converter for one of them.
bool ConvertCharset(QByteArray& Bytes, TCharset From, TCharset To);

// ConvertCharset on a copy. Ok, when given, receives ConvertCharset's result;
// on failure the bytes come back unchanged.
QByteArray ConvertCharsetCopy(const QByteArray& Bytes, TCharset From, TCharset To,
                              bool* Ok = nullptr);
