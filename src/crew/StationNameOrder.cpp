/*
 * Compares station names run by run. Each name is split into alternating runs of digits and of
 * other characters, and the pairs of runs are compared in turn until one differs.
 */
#include "crew/StationNameOrder.h"

#include <algorithm>

#include <QString>

namespace viruro::StationNameOrder {

namespace {

// The next run of digits or of other characters, from `position` on.
QStringView run(const QString& text, qsizetype& position)
{
    // Expects position inside the text; the kind of run follows its first character.
    const qsizetype start = position;
    const bool digits = text[position].isDigit();
    while (position < text.size() && text[position].isDigit() == digits)
        ++position;
    return QStringView(text).mid(start, position - start);
}

int compareNumbers(QStringView a, QStringView b)
{
    auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        // Strips leading zeros but keeps one digit, so "000" becomes "0". The longer number is
        // then larger, and equal lengths compare digit by digit; "007" and "7" are equal.
        while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
            ++zeros;
        return digits.mid(zeros);
    };
    QStringView x = significant(a);
    QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int compare(const std::string& a, const std::string& b)
{
    const QString x = QString::fromStdString(a);
    const QString y = QString::fromStdString(b);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        // Runs compare as numbers only when both start with a digit; otherwise both compare as
        // text without regard to case.
        const bool digits = x[i].isDigit() && y[j].isDigit();
        QStringView left = run(x, i);
        QStringView right = run(y, j);
        int order = digits ? compareNumbers(left, right) : left.compare(right, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // Every run matched, so the name with text left over sorts after. Example: "a1" against "a01x"
    // gives -1.
    if (i < x.size())
        return 1;
    if (j < y.size())
        return -1;
    return 0;
}

void sort(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

} // namespace viruro::StationNameOrder
