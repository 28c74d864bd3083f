#pragma once
// The backslash escape form that keeps a multi-line text on one line (log
// entries, multi-line settings).

#include <QString>

// Text with the codes 7, 8, 9, 10, 11, 12, 13 and 27 written as "\a", "\b",
// "\t", "\n", "\v", "\f", "\r" and "\e", and a backslash as two backslashes;
// every other character copied. The result holds no line break. A text that
// needs no escape is returned as it is (no copy).
QString AddEscape(const QString& Text);

// The inverse of AddEscape, reading the usual escapes: a, b, f, n, r, t and v
// give 7, 8, 12, 10, 13, 9 and 11; e or E gives 27; "x" + up to 2 and "u" or
// "U" + up to 4 hexadecimal digits give the code they spell (0 without
// digits); "0".."7" start an octal number of up to 3 digits, taken modulo 256;
// any other character stands for itself. A backslash that ends the text is
// dropped.
QString RemoveEscape(const QString& Text);
