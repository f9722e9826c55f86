#include "jsonline.h"

#include <algorithm>

namespace Corvella {

namespace {

void appendHex4(QByteArray &out, unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The characters of a JSON string, without its quotes.
void appendJsonCharacters(QByteArray &out, QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            out += "\\\"";
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            appendHex4(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendHex4(out, c);
        } else {
            appendUtf8(out, c);
        }
    }
}

} // namespace

QByteArray JsonString(QStringView text)
{
    QByteArray out;
    AppendJsonString(out, text);
    return out;
}

void AppendJsonString(QByteArray &out, QStringView text)
{
    // Room for a text of one byte a character at once, growing by half at least, so that many
    // short texts appended one by one still cost linear time.
    const qsizetype needed = out.size() + text.size() + 2;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    out += '"';
    appendJsonCharacters(out, text);
    out += '"';
}

JsonLine::JsonLine(const char *type)
{
    m_text = "{\"type\":";
    AppendJsonString(m_text, QString::fromLatin1(type));
}

JsonLine::JsonLine(const char *type, std::FILE *stream) : JsonLine(type)
{
    m_stream = stream;
}

void JsonLine::flushIfLong()
{
    constexpr qsizetype Chunk = 1 << 20;
    if (m_stream && m_text.size() >= Chunk) {
        std::fwrite(m_text.constData(), 1, size_t(m_text.size()), m_stream);
        m_text.truncate(0);
    }
}

void JsonLine::appendString(QStringView value)
{
    if (!m_stream) {
        AppendJsonString(m_text, value);
        return;
    }
    // In pieces that end outside a surrogate pair, each written out when the line is long.
    constexpr qsizetype Piece = 1 << 18;
    m_text += '"';
    while (!value.isEmpty()) {
        qsizetype length = std::min(value.size(), Piece);
        if (length < value.size() && value[length - 1].isHighSurrogate() && value[length].isLowSurrogate())
            --length;
        appendJsonCharacters(m_text, value.first(length));
        value = value.sliced(length);
        flushIfLong();
    }
    m_text += '"';
}

void JsonLine::key(const char *name)
{
    m_text += ",\"";
    m_text += name;
    m_text += "\":";
}

JsonLine &JsonLine::add(const char *name, QStringView value)
{
    key(name);
    appendString(value);
    return *this;
}

JsonLine &JsonLine::add(const char *name, qint64 value)
{
    key(name);
    m_text += QByteArray::number(value);
    return *this;
}

JsonLine &JsonLine::addNull(const char *name)
{
    key(name);
    m_text += "null";
    return *this;
}

JsonLine &JsonLine::add(const char *name, const QStringList &values)
{
    key(name);
    m_text += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            m_text += ',';
        appendString(values[i]);
    }
    m_text += ']';
    return *this;
}

JsonLine &JsonLine::add(const char *name, const QList<QStringList> &rows)
{
    key(name);
    m_text += '[';
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r)
            m_text += ',';
        m_text += '[';
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            if (i)
                m_text += ',';
            appendString(rows[r][i]);
        }
        m_text += ']';
    }
    m_text += ']';
    return *this;
}

QByteArray JsonLine::finish() const
{
    return m_text + "}\n";
}

void JsonLine::writeTo(std::FILE *out) const
{
    std::fwrite(m_text.constData(), 1, size_t(m_text.size()), out);
    std::fputs("}\n", out);
}

} // namespace Corvella
