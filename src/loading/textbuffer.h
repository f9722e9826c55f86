#pragma once

#include "textdecoding.h"

#include "core/filetext.h"

#include <utility>

namespace Corvella {

// The text buffer (`Memo_Files`): the whole decoded text of the open file, with CR LF line
// breaks and no NUL; every record and field position counts its 16-bit units. A big file in a
// single-byte character set is held as its bytes (see FileText).
class TextBuffer
{
public:
    const FileText &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void clear()
    {
        m_text = FileText();
        m_recordEnds.reset();
    }
    // Replaces the text with one already made by the buffer's rules (see NormaliseText), and
    // the positions of its record terminators when its decoding found them.
    void store(FileText normalisedText, RecordEnds recordEnds)
    {
        m_text = std::move(normalisedText);
        m_recordEnds = std::move(recordEnds);
    }
    void store(FileText normalisedText)
    {
        m_text = std::move(normalisedText);
        m_recordEnds.reset();
    }
    // The positions of the text's record terminators, if known; taking them forgets them.
    RecordEnds takeRecordEnds() { return std::exchange(m_recordEnds, RecordEnds()); }

private:
    FileText m_text;
    RecordEnds m_recordEnds;
};

} // namespace Corvella
