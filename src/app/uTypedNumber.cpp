/*
 * Reads a typed run parameter. Empty text and the MIN and MAX keywords come first. A number is
 * then tried in Locale and then in the C locale, and finally checked against the bounds, with the
 * numbers of the message shown in Locale's form.
 */
#include "app/uTypedNumber.h"

#include <cmath>

namespace {

QString NumberText(long double Value, QLocale Locale) {
    // Grouping is omitted, so a thousand shows as "1000" in the message.
    Locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return Locale.toString(static_cast<double>(Value), 'g', 15);
}

} // namespace

QString ReadTypedNumber(const QString& Text, const TValueBounds& Bounds, const QLocale& Locale,
                        long double& Value) {
    const QString Typed = Text.trimmed();
    if (Typed.isEmpty()) {
        Value = Bounds.Default;
        return {};
    }
    if (Typed.compare(QLatin1StringView("MIN"), Qt::CaseInsensitive) == 0) {
        Value = Bounds.Min;
        return {};
    }
    if (Typed.compare(QLatin1StringView("MAX"), Qt::CaseInsensitive) == 0) {
        Value = Bounds.Max;
        return {};
    }

    bool Ok = false;
    double Number = Locale.toDouble(Typed, &Ok);
    // A text Locale rejects is tried again with the C locale, which reads "." as the decimal
    // point.
    if (!Ok)
        Number = QLocale::c().toDouble(Typed, &Ok);
    if (!Ok || !std::isfinite(Number))
        return QStringLiteral("'%1' is not a number.").arg(Typed);
    // Compared at the precision of the reading, so that a typed bound passes.
    if (Number < static_cast<double>(Bounds.Min) || Number > static_cast<double>(Bounds.Max))
        return QStringLiteral("Value %1 out of range %2..%3.")
            .arg(NumberText(Number, Locale), NumberText(Bounds.Min, Locale),
                 NumberText(Bounds.Max, Locale));
    // Value gets the double reading, so it has double precision even though it is a long double.
    Value = Number;
    return {};
}
