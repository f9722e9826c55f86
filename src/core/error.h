#pragma once

#include "usertext.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace Corvella {

// A real failure (a file that cannot be read, a value that cannot be set) with a text for the
// window's general error report. A failure told by a text of the catalogue (UserTexts) can be
// shown in the interface language.
class Error : public std::exception
{
public:
    // A text of its own, shown as it is.
    explicit Error(QString text) : Error(UserText{QString(), std::move(text), {}}) {}
    // A text of the catalogue; the reason, when given, is its last value.
    explicit Error(UserText message, std::optional<UserText> reason = std::nullopt)
        : m_message(std::move(message)), m_reason(std::move(reason)), m_text(textWith({})), m_utf8(m_text.toUtf8())
    {
    }

    // The text in Russian.
    const QString &text() const { return m_text; }
    // The text with the patterns that patternOf gives for the message and its reason; where
    // patternOf is empty or gives an empty pattern, the Russian one.
    QString textWith(const std::function<QString(const UserText &)> &patternOf) const
    {
        const auto pattern = [&patternOf](const UserText &part) {
            const QString given = patternOf && !part.key.isEmpty() ? patternOf(part) : QString();
            return given.isEmpty() ? part.pattern : given;
        };
        QStringList args = m_message.args;
        if (m_reason)
            args.append(UserText::fill(pattern(*m_reason), m_reason->args));
        if (m_message.key.isEmpty() && args.isEmpty())
            return m_message.pattern;
        return UserText::fill(pattern(m_message), args);
    }
    const UserText &message() const { return m_message; }
    const std::optional<UserText> &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    UserText m_message;
    std::optional<UserText> m_reason;
    QString m_text;
    QByteArray m_utf8;
};

} // namespace Corvella
