#pragma once

#include <QString>
#include <QStringView>

// Text helpers of the record format. Positions are 1-based, count 16-bit units, and a range
// includes both ends. Functions that return a QStringView return a view into their argument.
namespace Corvella {

inline constexpr char16_t RecordTerminator = 0x1D;
inline constexpr char16_t FieldTerminator = 0x1E;
inline constexpr char16_t SubfieldDelimiter = 0x1F;

// The most characters of one line that a view lays out: more than the widest screen shows in
// the narrowest font, so a longer value cut there looks the same, elided or clipped at the
// view's edge. Laying out a title of 40 million characters whole took the tree a minute and
// more than a gigabyte.
inline constexpr qsizetype LongestShownLine = 8192;

// The part of text that a one-line cell can show: all of it up to LongestShownLine characters,
// else that many, one fewer when the cut would split a surrogate pair.
inline QStringView ShownLinePart(QStringView text)
{
    if (text.size() <= LongestShownLine)
        return text;
    qsizetype length = LongestShownLine;
    if (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
        --length;
    return text.first(length);
}

// The sign a view draws for a control character, so that none shows as an empty box: the
// separators of the record format, which come every few characters in an ISO text, get signs
// that every text font has ("▼" the record terminator, "¶" the field terminator, "$" the
// subfield delimiter, as catalogues print it); the other codes below 32 and DEL their control
// pictures (U+2400 to U+241F, U+2421). Any other character stands for itself.
constexpr char16_t ControlSign(char16_t c)
{
    switch (c) {
    case RecordTerminator: return u'\u25BC';
    case FieldTerminator: return u'\u00B6';
    case SubfieldDelimiter: return u'$';
    default: break;
    }
    if (c < 0x20)
        return char16_t(0x2400 + c);
    if (c == 0x7F)
        return char16_t(0x2421);
    return c;
}

// The text with every control character replaced by its ControlSign.
QString WithControlSigns(QString text);

// Removes every character with code 32 or below from both ends.
inline QStringView Trim(QStringView text)
{
    const char16_t *s = text.utf16();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && s[begin] <= 32)
        ++begin;
    while (end > begin && s[end - 1] <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

// Characters first to last; empty when first < 1 or last < first; last is cut to the length.
inline QStringView CopyRange(QStringView text, qsizetype first, qsizetype last)
{
    if (text.isEmpty() || first < 1)
        return {};
    if (last > text.size())
        last = text.size();
    if (last < first)
        return {};
    return text.sliced(first - 1, last - first + 1);
}
// At most count characters from first on; empty when first < 1 or count < 1.
QStringView CopyCount(QStringView text, qsizetype first, qsizetype count);
// The last n characters; the whole text when it is not longer; empty when n < 1.
QStringView CopyLast(QStringView text, qsizetype n);

// Tokens are maximal runs of characters not in delimiters; empty runs make no token.
QStringView NthToken(QStringView text, qsizetype n, QStringView delimiters, bool trim);
qsizetype TokenCount(QStringView text, QStringView delimiters, bool trim);

// Trimmed text read as a 32-bit integer: optional sign, decimal digits, or hexadecimal after
// "$", "x", "X", "0x" or "0X". Anything else, or a value out of range, gives def.
int ToIntDef(QStringView text, int def);

// Compares by 16-bit codes, each character upper-cased first when ignoreCase; a text that
// begins another is the smaller. Returns -1, 0 or 1.
int CompareText(QStringView a, QStringView b, bool ignoreCase);

// Puts pad in front of text while the result is shorter than width (an empty pad is a blank).
QString PadLeft(QStringView text, qsizetype width, QStringView pad);

} // namespace Corvella
