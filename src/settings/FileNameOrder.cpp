/*
 * Walks two names side by side and lets the first difference decide. Where both stand at a digit,
 * the whole runs are compared as numbers; elsewhere one case-folded UTF-16 unit from each is
 * compared, and a name that ends first sorts first.
 */
#include "settings/FileNameOrder.h"

#include <QString>

namespace zorv {

namespace {

// False past the end, so the scanning loops need no length check.
bool isDigit(const QString& s, qsizetype i)
{
    return i < s.size() && s.at(i).isDigit();
}

// Compares the digit runs that start at i in a and j in b by value, moving
// both past their run. Works on any run length: no number is formed.
int compareNumbers(const QString& a, qsizetype& i, const QString& b, qsizetype& j)
{
    // Drops leading zeros but keeps the last digit, so "000" still counts as one digit, 0.
    while (isDigit(a, i) && a.at(i).digitValue() == 0 && isDigit(a, i + 1))
        ++i;
    while (isDigit(b, j) && b.at(j).digitValue() == 0 && isDigit(b, j + 1))
        ++j;
    qsizetype endA = i, endB = j;
    while (isDigit(a, endA))
        ++endA;
    while (isDigit(b, endB))
        ++endB;
    // Without leading zeros the longer run is the larger number: 10 beats 9.
    if (endA - i != endB - j)
        return endA - i < endB - j ? -1 : 1;
    for (; i < endA; ++i, ++j) {
        const int da = a.at(i).digitValue(), db = b.at(j).digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    j = endB;
    return 0;
}

int compareNatural(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a, i) && isDigit(b, j)) {
            if (const int order = compareNumbers(a, i, b, j))
                return order;
            continue;
        }
        const char32_t ca = a.at(i).toCaseFolded().unicode(), cb = b.at(j).toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool fileNameLess(std::string_view a, std::string_view b)
{
    const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    if (const int order = compareNatural(qa, qb))
        return order < 0;
    // "a07" and "a7" tie above; their bytes put "a07" first.
    return a < b;
}

} // namespace zorv
