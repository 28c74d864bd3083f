/*
 * Formats run read-outs. Elapsed microseconds go through NumToText, and floats are first rounded
 * to 15 significant digits and then passed to FloatToText.
 */
#include "app/uReadoutText.h"

#include <charconv>
#include <cmath>

QString ElapsedText(TOutputFormat Format, int64_t Microseconds) {
    return NumToText(6, Format, Microseconds);
}

QString GeneralFloatText(TOutputFormat Format, long double Value) {
    // Fourteen decimals in scientific form keep 15 significant digits, and reading them back
    // rounds Value. NaN and infinities skip this.
    if (std::isfinite(Value)) {
        char Digits[64];
        const char* End =
            std::to_chars(Digits, Digits + sizeof Digits, Value, std::chars_format::scientific, 14)
                .ptr;
        std::from_chars(Digits, End, Value);
    }
    QString Text = FloatToText(ofIO, Value);
    // The point of the ofIO text is swapped afterwards, so the text stays ungrouped.
    if (Format == ofDisplay)
        Text.replace(u'.', FormatSettings().DecimalSep);
    return Text;
}
