#pragma once

#include <QString>

namespace Corvella {

// The text buffer (`Memo_Files`): the whole decoded text of the open file, with CR LF line
// breaks and no NUL; every record and field position counts its 16-bit units.
class TextBuffer
{
public:
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void clear() { m_text = QString(); }
    // Replaces the text with one already made by the buffer's rules (see NormaliseText).
    void store(QString normalisedText) { m_text = std::move(normalisedText); }

private:
    QString m_text;
};

} // namespace Corvella
