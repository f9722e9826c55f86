#pragma once

#include "textdecoding.h"

#include <QStringList>

#include <functional>

namespace Corvella {

// The character-set options of the file browser group: `CB_EncodingAutodetect`,
// `CB_YesCodePage`, the spin box `SE_CodePage` and the list `CB_CharSet`. The window binds its
// widgets to this state; the two click handlers are its only transitions.
class CharsetOptions
{
public:
    enum class Colour { White, Silver };
    static constexpr int EntryCount = CharSetEntryCount;

    // The entry texts of `CB_CharSet` by index (see CharSetEntry).
    static QStringList charSetEntries();

    // `CB_EncodingAutodetect`: checked at start; the handlers never disable it.
    bool autodetect() const { return m_autodetect; }
    bool autodetectEnabled() const { return true; }
    // `CB_YesCodePage`.
    bool useCodePage() const { return m_useCodePage; }
    bool useCodePageEnabled() const { return m_useCodePageEnabled; }
    // `SE_CodePage`: any whole number.
    int codePage() const { return m_codePage; }
    bool codePageEnabled() const { return m_codePageEnabled; }
    Colour codePageColour() const { return m_codePageColour; }
    // `CB_CharSet`: the chosen entry, -1 (none) to EntryCount - 1.
    int charSetIndex() const { return m_charSetIndex; }
    bool charSetEnabled() const { return m_charSetEnabled; }
    Colour charSetColour() const { return m_charSetColour; }

    // Setting a box from the program runs its click handler when, and only when, its state
    // changes.
    void setAutodetect(bool checked);
    void setUseCodePage(bool checked);
    void setCodePage(int codePage);
    // The spin box's text: one that is not a whole number counts as 0.
    void setCodePageText(QStringView text);
    // Choosing an entry runs no handler; an index outside the list chooses no entry (-1).
    void setCharSetIndex(int index);

    void CB_EncodingAutodetectClick();
    void CB_YesCodePageClick();

    // Called after every change of the state, for the window to show it.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    static Colour colourOf(bool enabled) { return enabled ? Colour::White : Colour::Silver; }
    void changed();

    bool m_autodetect = true;
    bool m_useCodePage = false;
    bool m_useCodePageEnabled = false;
    int m_codePage = 0;
    bool m_codePageEnabled = false;
    Colour m_codePageColour = Colour::Silver;
    int m_charSetIndex = 0;
    bool m_charSetEnabled = false;
    Colour m_charSetColour = Colour::Silver;
    std::function<void()> m_changed;
};

} // namespace Corvella
