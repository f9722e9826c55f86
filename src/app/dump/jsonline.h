#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <cstdio>

namespace Corvella {

// A JSON string holding exactly the 16-bit units of text: UTF-8 for valid characters, control
// characters as \u00XX, unpaired surrogates as \udXXX.
QByteArray JsonString(QStringView text);

// Appends JsonString(text) to out, with no copy of its own: a record's field of 40 million
// characters is written once.
void AppendJsonString(QByteArray &out, QStringView text);

// One JSON object on one line, its fields in the order they are added.
class JsonLine
{
public:
    explicit JsonLine(const char *type);
    // A line that writes what it has to stream whenever that passes a megabyte, so that a line
    // of a record of 40 million characters is never held whole; writeTo(stream) writes the rest.
    JsonLine(const char *type, std::FILE *stream);

    JsonLine &add(const char *name, QStringView value);
    JsonLine &add(const char *name, const QString &value) { return add(name, QStringView(value)); }
    JsonLine &add(const char *name, qint64 value);
    JsonLine &addNull(const char *name);
    JsonLine &add(const char *name, const QStringList &values);
    JsonLine &add(const char *name, const QList<QStringList> &rows);

    // The object followed by a line feed (of a line without a stream).
    QByteArray finish() const;
    // Writes finish() to out without making it.
    void writeTo(std::FILE *out) const;

private:
    void key(const char *name);
    void appendString(QStringView value);
    void flushIfLong();
    QByteArray m_text;
    std::FILE *m_stream = nullptr;
};

} // namespace Corvella
