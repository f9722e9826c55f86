#pragma once

#include <QString>

#include <exception>

namespace Corvella {

// A real failure (a file that cannot be read, a value that cannot be set) with a text for the
// window's general error report.
class Error : public std::exception
{
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace Corvella
