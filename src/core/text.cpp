#include "text.h"

#include <algorithm>
#include <limits>

namespace Corvella {

QStringView CopyCount(QStringView text, qsizetype first, qsizetype count)
{
    if (text.isEmpty() || first < 1 || count < 1 || first > text.size())
        return {};
    // Cut the count first, so that first + count - 1 cannot overflow for huge arguments.
    return CopyRange(text, first, first + std::min(count, text.size()) - 1);
}

QStringView CopyLast(QStringView text, qsizetype n)
{
    if (text.isEmpty() || n < 1)
        return {};
    if (n >= text.size())
        return text;
    return text.sliced(text.size() - n);
}

namespace {

bool isDelimiter(QChar c, QStringView delimiters)
{
    for (QChar d : delimiters) {
        if (d == c)
            return true;
    }
    return false;
}

} // namespace

QStringView NthToken(QStringView text, qsizetype n, QStringView delimiters, bool trim)
{
    if (trim)
        text = Trim(text);
    if (text.isEmpty() || n < 1)
        return {};
    qsizetype i = 0;
    const qsizetype size = text.size();
    qsizetype found = 0;
    while (i < size) {
        while (i < size && isDelimiter(text[i], delimiters))
            ++i;
        if (i >= size)
            break;
        const qsizetype start = i;
        while (i < size && !isDelimiter(text[i], delimiters))
            ++i;
        if (++found == n)
            return text.sliced(start, i - start);
    }
    return {};
}

qsizetype TokenCount(QStringView text, QStringView delimiters, bool trim)
{
    if (trim)
        text = Trim(text);
    qsizetype count = 0;
    bool inToken = false;
    for (QChar c : text) {
        const bool delimiter = isDelimiter(c, delimiters);
        if (!delimiter && !inToken)
            ++count;
        inToken = !delimiter;
    }
    return count;
}

int ToIntDef(QStringView text, int def)
{
    // Plain decimal digits, the form of every number in a leader and a directory: nothing to
    // trim, no sign, no prefix, and nine digits always fit.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + int(c - u'0');
        }
        if (i == text.size())
            return value;
    }
    text = Trim(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return def;
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return def;
        value = value * base + digit;
        if (value > limit)
            return def;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return def;
    return int(value);
}

int CompareText(QStringView a, QStringView b, bool ignoreCase)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char32_t x = a[i].unicode();
        char32_t y = b[i].unicode();
        if (x == y)
            continue;
        // Character by character, so that the length never changes (no "SS" for a sharp s).
        if (ignoreCase) {
            x = QChar::toUpper(x);
            y = QChar::toUpper(y);
            if (x == y)
                continue;
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString PadLeft(QStringView text, qsizetype width, QStringView pad)
{
    if (width <= 0 || text.size() >= width)
        return text.toString();
    if (pad.isEmpty())
        pad = u" ";
    const qsizetype copies = (width - text.size() + pad.size() - 1) / pad.size();
    QString result;
    result.reserve(copies * pad.size() + text.size());
    for (qsizetype k = 0; k < copies; ++k)
        result.append(pad);
    result.append(text);
    return result;
}

QString WithControlSigns(QString text)
{
    // A text without control characters, the usual case, is handed back without a copy.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    for (QChar &c : text) {
        if (isControl(c))
            c = QChar(ControlSign(c.unicode()));
    }
    return text;
}

} // namespace Corvella
