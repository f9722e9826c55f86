/*
 * Checks how two checkboxes, autodetection and use of a code page, decide which encoding controls
 * are enabled, and which list indexes and code page numbers are stored. Expected states are
 * constant rows, and one helper compares an options object with a row through its getters. Tests
 * reach a state through the setters or by calling the click handlers directly, and some count
 * notifications through a change handler. The last test ties positions in the character set list
 * to the decoders they select.
 */
#include "loading/charsetoptions.h"

#include <gtest/gtest.h>

using namespace Corvella;
using Colour = CharsetOptions::Colour;

namespace {

// One row of the options' state table.
struct OptionState
{
    bool autodetect;
    bool useCodePage;
    bool useCodePageEnabled;
    bool codePageEnabled;
    // In every row the colour follows the enabled flag beside it: White when enabled, Silver when
    // disabled.
    Colour codePageColour;
    bool charSetEnabled;
    Colour charSetColour;
};

constexpr OptionState Detect{true, false, false, false, Colour::Silver, false, Colour::Silver};
constexpr OptionState Manual{false, false, true, true, Colour::White, true, Colour::White};
// Differs from Manual only in the code page spin box, disabled here. Both have the two boxes
// unchecked, so the state depends on which handler ran last, not on the boxes alone.
constexpr OptionState List{false, false, true, false, Colour::Silver, true, Colour::White};
constexpr OptionState CodePage{false, true, true, true, Colour::White, false, Colour::Silver};

// The autodetect box is expected to be enabled in every state, so it is checked here and has no
// column in the row.
void expectState(const CharsetOptions &o, const OptionState &s)
{
    EXPECT_EQ(o.autodetect(), s.autodetect);
    EXPECT_TRUE(o.autodetectEnabled());
    EXPECT_EQ(o.useCodePage(), s.useCodePage);
    EXPECT_EQ(o.useCodePageEnabled(), s.useCodePageEnabled);
    EXPECT_EQ(o.codePageEnabled(), s.codePageEnabled);
    EXPECT_EQ(o.codePageColour(), s.codePageColour);
    EXPECT_EQ(o.charSetEnabled(), s.charSetEnabled);
    EXPECT_EQ(o.charSetColour(), s.charSetColour);
}

} // namespace

TEST(CharsetOptions, StartsInDetectWithEntryZeroAndCodePageZero)
{
    const CharsetOptions o;
    expectState(o, Detect);
    EXPECT_EQ(o.charSetIndex(), 0);
    EXPECT_EQ(o.codePage(), 0);
}

TEST(CharsetOptions, ClicksMoveThroughTheStateTable)
{
    // Each step: a box set from the program, and the state it reaches.
    const struct
    {
        const char *step;
        int box; // 0: CB_EncodingAutodetect, 1: CB_YesCodePage
        bool checked;
        OptionState state;
    } steps[] = {
        {"uncheck autodetect", 0, false, Manual},
        {"check code page", 1, true, CodePage},
        {"uncheck code page", 1, false, List},
        {"check code page again", 1, true, CodePage},
        {"check autodetect while code page is checked", 0, true, Detect},
        {"uncheck autodetect again", 0, false, Manual},
        {"uncheck code page that is unchecked: no handler", 1, false, Manual},
        {"check autodetect from manual", 0, true, Detect},
    };
    // One object goes through all the steps, so each row starts where the previous one ended and
    // the order matters. Unchecking the code page box gives List from CodePage, but leaves Manual
    // as it is because the box was already unchecked.
    CharsetOptions o;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        if (s.box == 0)
            o.setAutodetect(s.checked);
        else
            o.setUseCodePage(s.checked);
        expectState(o, s.state);
    }
}

TEST(CharsetOptions, SettingABoxToItsStateRunsNoHandler)
{
    CharsetOptions o;
    int changes = 0;
    o.setChangeHandler([&] { ++changes; });
    o.setAutodetect(true);
    o.setUseCodePage(false);
    EXPECT_EQ(changes, 0);
    expectState(o, Detect);
    // From the program the code page box can be checked while detection is on; only its own
    // handler runs, which enables the spin box but leaves the detection on.
    o.setUseCodePage(true);
    // The two earlier calls left the count at 0, so this 1 comes from the code page box alone.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(o.autodetect());
    EXPECT_TRUE(o.codePageEnabled());
    EXPECT_FALSE(o.charSetEnabled());
    EXPECT_FALSE(o.useCodePageEnabled());
}

TEST(CharsetOptions, HandlersCalledDirectlyReadTheCurrentState)
{
    CharsetOptions o;
    // The box is still checked, so a handler that toggled it instead of reading it would leave
    // Detect.
    o.CB_EncodingAutodetectClick();
    expectState(o, Detect);
    o.setAutodetect(false);
    // Run with the code page box unchecked, its handler disables the spin box.
    o.CB_YesCodePageClick();
    expectState(o, List);
}

TEST(CharsetOptions, CharSetIndexTakesMinusOneToTheLastEntryOnly)
{
    CharsetOptions o;
    int changes = 0;
    o.setChangeHandler([&] { ++changes; });
    for (int index : {-1, 0, 3, 6, 7, 17}) {
        o.setCharSetIndex(index);
        EXPECT_EQ(o.charSetIndex(), index);
    }
    // The list has 18 entries, so 17 is the last valid index and 18 is the first to fall back to
    // -1, no selection.
    o.setCharSetIndex(18);
    EXPECT_EQ(o.charSetIndex(), -1);
    o.setCharSetIndex(2);
    o.setCharSetIndex(-5);
    EXPECT_EQ(o.charSetIndex(), -1);
    // Six calls in the loop and three after it. Each changes the stored index (0 to -1, -1 to 0,
    // and so on up to 2 to -1), so the count says nothing about setting an equal index.
    EXPECT_EQ(changes, 9);
}

TEST(CharsetOptions, CodePageTakesAnyNumberAndTextThatIsNoNumberIsZero)
{
    CharsetOptions o;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // list needs elements of one type.
    for (int page : {-1, 866, 2147483647, -2147483647 - 1}) {
        o.setCodePage(page);
        EXPECT_EQ(o.codePage(), page);
    }
    o.setCodePageText(u" 20866 ");
    EXPECT_EQ(o.codePage(), 20866);
    // Digits inside other text are not picked out: the result is 0, and the earlier 20866 is not
    // kept.
    o.setCodePageText(u"cp866");
    EXPECT_EQ(o.codePage(), 0);
    o.setCodePageText(u"-1");
    EXPECT_EQ(o.codePage(), -1);
}

TEST(CharsetOptions, ListKeepsItsSevenEntriesAndTheNewSetsFollowThem)
{
    // Order matters as much as content, since a position is the index passed to forListIndex: an
    // entry inserted in the middle would shift all those after it.
    EXPECT_EQ(CharsetOptions::charSetEntries(),
              QStringList({"ASCII: windows-1251", "UTF-8", "ASCII: dos-866", "ASCII: koi8r", "UTF-7", "Unicode",
                           "BigEndianUnicode", "MARC-8", "ISO 5426", "ASCII: iso-8859-1", "ASCII: iso-8859-2",
                           "ASCII: iso-8859-5", "ASCII: dos-437", "ASCII: dos-850", "ASCII: dos-852",
                           "ASCII: windows-1250", "ASCII: windows-1252", "ASCII: koi8u"}));
    // Each new entry decodes with the set it names.
    const struct
    {
        int entry;
        int codePage;
    } pages[] = {{EntryIso8859_1, 28591}, {EntryIso8859_2, 28592}, {EntryIso8859_5, 28595}, {EntryDos437, 437},
                 {EntryDos850, 850},      {EntryDos852, 852},      {EntryWindows1250, 1250}, {EntryWindows1252, 1252},
                 {EntryKoi8u, 21866}};
    // Comparing converter names shows that the entry and the code page number lead to the same
    // decoder. MARC-8 and ISO 5426 are checked by kind instead.
    for (const auto &p : pages)
        EXPECT_EQ(TextDecoding::forListIndex(p.entry).converterName(), ConverterNameForCodePage(p.codePage)) << p.entry;
    EXPECT_EQ(TextDecoding::forListIndex(EntryMarc8).kind(), TextDecoding::Kind::Marc8);
    EXPECT_EQ(TextDecoding::forListIndex(EntryIso5426).kind(), TextDecoding::Kind::Iso5426);
}
