/*
 * Keeps the state behind the choice of character set: detection, a code page number or a list
 * entry. Setters ignore an equal value, store a new one, then run the box's click handler or
 * report the change directly. The handlers derive the enabled flags and colours from the stored
 * check state, so it must be set first.
 */
#include "charsetoptions.h"

#include "core/text.h"

namespace Corvella {

QStringList CharsetOptions::charSetEntries()
{
    // The order is fixed by index: CharSetEntryForCodes turns code 79 into 2, which must stay
    // dos-866.
    return {QStringLiteral("ASCII: windows-1251"), QStringLiteral("UTF-8"), QStringLiteral("ASCII: dos-866"),
            QStringLiteral("ASCII: koi8r"), QStringLiteral("UTF-7"), QStringLiteral("Unicode"),
            QStringLiteral("BigEndianUnicode"), QStringLiteral("MARC-8"), QStringLiteral("ISO 5426"),
            QStringLiteral("ASCII: iso-8859-1"), QStringLiteral("ASCII: iso-8859-2"), QStringLiteral("ASCII: iso-8859-5"),
            QStringLiteral("ASCII: dos-437"), QStringLiteral("ASCII: dos-850"), QStringLiteral("ASCII: dos-852"),
            QStringLiteral("ASCII: windows-1250"), QStringLiteral("ASCII: windows-1252"), QStringLiteral("ASCII: koi8u")};
}

void CharsetOptions::changed()
{
    if (m_changed)
        m_changed();
}

void CharsetOptions::setAutodetect(bool checked)
{
    if (m_autodetect == checked)
        return;
    m_autodetect = checked;
    CB_EncodingAutodetectClick();
}

void CharsetOptions::setUseCodePage(bool checked)
{
    if (m_useCodePage == checked)
        return;
    m_useCodePage = checked;
    CB_YesCodePageClick();
}

void CharsetOptions::setCodePage(int codePage)
{
    if (m_codePage == codePage)
        return;
    // A negative page is kept as it is; LoadFileText then decodes by the list entry instead.
    m_codePage = codePage;
    changed();
}

void CharsetOptions::setCodePageText(QStringView text)
{
    setCodePage(ToIntDef(text, 0));
}

void CharsetOptions::setCharSetIndex(int index)
{
    // Done before the comparison, so a second bad index finds -1 already stored and reports
    // nothing.
    if (index < -1 || index >= EntryCount)
        index = -1;
    if (m_charSetIndex == index)
        return;
    m_charSetIndex = index;
    changed();
}

void CharsetOptions::CB_EncodingAutodetectClick()
{
    // Unchecking the code page box runs its own handler first, which the lines below then
    // override.
    if (m_autodetect)
        setUseCodePage(false);
    const bool on = m_autodetect;
    m_useCodePageEnabled = !on;
    m_codePageEnabled = !on;
    m_charSetEnabled = !on;
    m_charSetColour = colourOf(m_charSetEnabled);
    m_codePageColour = colourOf(m_codePageEnabled);
    // If checking this box also cleared the code page box, this is the second report; the first
    // showed the list enabled.
    changed();
}

void CharsetOptions::CB_YesCodePageClick()
{
    const bool on = m_useCodePage;
    m_charSetEnabled = !on;
    m_codePageEnabled = on;
    m_charSetColour = colourOf(m_charSetEnabled);
    m_codePageColour = colourOf(m_codePageEnabled);
    changed();
}

} // namespace Corvella
