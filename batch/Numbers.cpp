/*
 * Reads the leading number of typed text. LeadingPart returns the longest prefix of the trimmed
 * text made of an optional sign, ASCII digits and, for decimals, a point with digits. The readers
 * convert that prefix and fall back to 0.
 */
#include "batch/Numbers.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace {

// Length of the number at the start of s (after leading blanks), 0 if none.
QString LeadingPart(const QString& text, bool decimals) {
    const QString s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    const int digitsFrom = i;
    // The check unicode() < 128 keeps out non-ASCII digits that QChar::isDigit accepts.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    bool any = i > digitsFrom;
    if (decimals && i < s.size() && s[i] == QLatin1Char('.')) {
        int j = i + 1;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128)
            ++j;
        // The point is taken when digits stand on either side of it: "5." and ".5" are kept, but a
        // lone "." gives nothing.
        if (j > i + 1 || any) {
            any = any || j > i + 1;
            i = j;
        }
    }
    return any ? s.left(i) : QString();
}

} // namespace

double LeadingDecimal(const QString& text) {
    const QString part = LeadingPart(text, true);
    return part.isEmpty() ? 0.0 : part.toDouble();
}

int LeadingInteger(const QString& text) {
    const QString part = LeadingPart(text, false);
    bool ok = false;
    // A prefix too long for long long fails and reads 0; anything else is clamped, so
    // "99999999999" gives INT_MAX.
    const long long v = part.toLongLong(&ok);
    if (!ok)
        return 0;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

QString ClipText(const QString& start, const QString& stop) {
    if (start.isEmpty())
        return QCoreApplication::translate("batch", "whole file");
    return QCoreApplication::translate("batch", "from %1 to %2 s").arg(start, stop);
}
