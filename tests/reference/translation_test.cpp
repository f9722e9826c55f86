/*
 * Checks how lines of the form Part.Attribute.LANGUAGE=value change the properties of a window's
 * parts. The first tests take the steps singly: reading a yes/no word, naming the file, finding a
 * part, finding a property and converting a value to the property's type. The next ones run whole
 * lists of lines over a small window, then go through a file in a folder and through the switch
 * that allows translation. The last group reads the shipped translation file and holds it against
 * the program's own texts. Translation changes parts in place, so tests build a new window where
 * earlier changes would hide a result.
 */
#include "support/testparts.h"

#include "reference/textlines.h"
#include "reference/translation.h"
#include "core/usertext.h"
#include "problems/problemtexts.h"

#include "core/error.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Corvella;
using Corvella::Test::TestControl;
using Corvella::Test::TestGroup;

namespace {

// A small window: Form_Main holding a panel with a label, a group box, a check box, a timer,
// a font chooser, the main menu with an item, and a part without a name.
struct TestWindow
{
    // The window member is initialised before this body runs, so it can serve as parent here. The
    // raw pointers are children in its QObject tree, owned by it, and are valid as long as the
    // window lives.
    TestWindow()
    {
        window->m_text = QStringLiteral("Окно");
        panel = new TestControl(QStringLiteral("Panel1"), window.get());
        label = new TestControl(QStringLiteral("Label_DT"), panel);
        // This placeholder is what later tests look for to prove that a line had no effect.
        label->m_text = QStringLiteral("...");
        group = new TestGroup(QStringLiteral("GroupBox_Files"), window.get());
        group->m_title = QStringLiteral("Файлы : ");
        check = new TestControl(QStringLiteral("CB_YesTranslate"), group);
        check->m_text = QStringLiteral("Разрешить");
        timer = new QTimer(window.get());
        timer->setObjectName(QStringLiteral("Timer1"));
        timer->setInterval(100);
        fontDialog = new QObject(window.get());
        fontDialog->setObjectName(QStringLiteral("FontDialog1"));
        // A dynamic "text" property gives a plain QObject something a caption could land in. Tests
        // can then show that the font chooser and the main menu are left out by their kind, not
        // for want of a property.
        fontDialog->setProperty("text", QStringLiteral("Tahoma"));
        menu = new QObject(window.get());
        menu->setObjectName(QStringLiteral("MainMenu1"));
        menu->setProperty("text", QStringLiteral("menu"));
        menuItem = new TestControl(QStringLiteral("N2_FileOpen"), menu);
        menuItem->m_text = QStringLiteral("Открыть");
    }

    // Returns the number of lines that counted as applied, which the tests compare along with the
    // changed properties.
    int translate(const QStringList &lines, QStringView language,
                  const PartAttributes &attributes = PartAttributes::standard())
    {
        return TranslateComponents(window.get(), &lines, language, attributes);
    }

    std::unique_ptr<TestControl> window = std::make_unique<TestControl>(QStringLiteral("Form_Main"));
    TestControl *panel;
    TestControl *label;
    TestGroup *group;
    TestControl *check;
    QTimer *timer;
    QObject *fontDialog;
    QObject *menu;
    TestControl *menuItem;
};

} // namespace

TEST(TextToBool, Table)
{
    // Blank text gives the default back, so it appears with differing defaults. The other rows use
    // the default opposite to the expected result, so that returning the default by mistake would
    // fail. Yes-words may be cut short ("Ye", "д") but not run on ("yess"). Whole numbers count
    // when above zero, with $10 read as hexadecimal, while "1.5" is not a whole number and gives
    // false.
    const struct
    {
        const char16_t *text;
        bool def;
        bool expected;
    } cases[] = {
        {u"", true, true},        {u"", false, false},      {u"   ", true, true},
        {u"Y", false, true},      {u"yes", false, true},    {u"Ye", false, true},
        {u"д", false, true},      {u"Да", false, true},     {u" да ", false, true},
        {u"TRUE", false, true},   {u"true", false, true},   {u"истина", false, true},
        {u"ИСТИНА", false, true}, {u"1", false, true},      {u"42", false, true},
        {u"$10", false, true},    {u"0", true, false},      {u"-1", true, false},
        {u"no", true, false},     {u"нет", true, false},    {u"False", true, false},
        {u"yess", true, false},   {u"1.5", true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextToBool(c.text, c.def), c.expected)
            << QString::fromUtf16(c.text).toStdString() << " default " << c.def;
    }
}

TEST(TranslationFileName, TrimsTheNameAndAddsTheSuffix)
{
    EXPECT_EQ(TranslationFileName(u"Form_Main"), u"Form_Main_trn.ini");
    EXPECT_EQ(TranslationFileName(u"  Form_Main \t"), u"Form_Main_trn.ini");
    // A blank name gives an empty result and not a bare "_trn.ini", so a nameless window leads to
    // no file.
    EXPECT_TRUE(TranslationFileName(u"").isEmpty());
    EXPECT_TRUE(TranslationFileName(u"   ").isEmpty());
}

TEST(FindWindowPart, FindsDescendantsWithoutRegardToCaseButNeverTheWindow)
{
    TestWindow w;
    // Label_DT sits inside Panel1 and CB_YesTranslate inside GroupBox_Files, so the search has to
    // go below the window's direct children.
    EXPECT_EQ(FindWindowPart(w.window.get(), u"label_dt"), w.label);
    EXPECT_EQ(FindWindowPart(w.window.get(), u"CB_YESTRANSLATE"), w.check);
    EXPECT_EQ(FindWindowPart(w.window.get(), u"Form_Main"), nullptr);
    EXPECT_EQ(FindWindowPart(w.window.get(), u""), nullptr);
    EXPECT_EQ(FindWindowPart(nullptr, u"Label_DT"), nullptr);
}

TEST(HasProperty, CaptionHintAndPropertiesWithoutRegardToCase)
{
    TestWindow w;
    QObject plain;
    plain.setObjectName(QStringLiteral("Plain"));
    // Caption and Hint are aliases: Caption stands for a text or a title, Hint for a tool tip.
    // Other names are looked up among the object's properties, inherited ones such as objectName
    // and dynamic ones included.
    EXPECT_TRUE(HasProperty(w.label, u"Caption"));
    EXPECT_TRUE(HasProperty(w.label, u" caption "));
    EXPECT_TRUE(HasProperty(w.label, u"HINT"));
    EXPECT_TRUE(HasProperty(w.group, u"Caption")); // a title
    // The group box has a title but no tool tip, so it takes a Caption and refuses a Hint.
    EXPECT_FALSE(HasProperty(w.group, u"Hint"));
    EXPECT_FALSE(HasProperty(&plain, u"Caption"));
    EXPECT_TRUE(HasProperty(w.label, u"WIDTH"));
    EXPECT_TRUE(HasProperty(w.label, u"objectname"));
    EXPECT_TRUE(HasProperty(w.fontDialog, u"Text")); // dynamic
    // Height is the property this part lacks, and the tests below use it for that case.
    EXPECT_FALSE(HasProperty(w.label, u"Height"));
    EXPECT_FALSE(HasProperty(w.label, u"  "));
    EXPECT_FALSE(HasProperty(nullptr, u"Caption"));
}

TEST(SetComponentProperty, ConvertsTheValueByThePropertyType)
{
    TestControl part(QStringLiteral("Part"));
    // Text goes in exactly as given, outer blanks included. An empty string, tried below, is a
    // proper value too and still counts as set.
    EXPECT_TRUE(SetComponentProperty(&part, u"Caption", QStringLiteral(" Текст ")));
    EXPECT_EQ(part.m_text, u" Текст ");
    EXPECT_TRUE(SetComponentProperty(&part, u"hint", QStringLiteral("Подсказка")));
    EXPECT_EQ(part.m_toolTip, u"Подсказка");
    EXPECT_TRUE(SetComponentProperty(&part, u"Text", QStringLiteral("")));
    EXPECT_EQ(part.m_text, u"");

    // Whole numbers may have blanks around them, a sign, or a hexadecimal prefix: $10 is 16 and
    // 0x1F is 31.
    const struct
    {
        const char16_t *value;
        int expected;
    } widths[] = {{u"42", 42}, {u" -7 ", -7}, {u"$10", 16}, {u"0x1F", 31}, {u"+3", 3}};
    for (const auto &c : widths) {
        EXPECT_TRUE(SetComponentProperty(&part, u"Width", QString::fromUtf16(c.value)));
        EXPECT_EQ(part.m_width, c.expected) << QString::fromUtf16(c.value).toStdString();
    }
    EXPECT_TRUE(SetComponentProperty(&part, u"maxlength", QStringLiteral("12")));
    EXPECT_EQ(part.m_maxLength, 12u);
    EXPECT_TRUE(SetComponentProperty(&part, u"Indent", QStringLiteral("-300")));
    EXPECT_EQ(part.m_indent, -300);
    EXPECT_TRUE(SetComponentProperty(&part, u"Checked", QStringLiteral("True")));
    EXPECT_TRUE(part.m_checked);
    EXPECT_TRUE(SetComponentProperty(&part, u"Checked", QStringLiteral(" false ")));
    EXPECT_FALSE(part.m_checked);
    // An enumeration value is given by its key name, in any letter case.
    EXPECT_TRUE(SetComponentProperty(&part, u"Align", QStringLiteral("alignright")));
    EXPECT_EQ(part.m_align, TestControl::AlignRight);
    // Flags combine by name, separated by "|" or as a bracketed list with commas. Top is 1, Bottom
    // 2 and Left 4, so the first set gives 1 + 4 = 5 and the second 1 + 2 = 3. The second result
    // has no 4 in it, which shows that a new set replaces the old one.
    EXPECT_TRUE(SetComponentProperty(&part, u"Borders", QStringLiteral("TopBorder|LeftBorder")));
    EXPECT_EQ(int(part.m_borders), 5);
    EXPECT_TRUE(SetComponentProperty(&part, u"Borders", QStringLiteral("[topBorder, BottomBorder]")));
    EXPECT_EQ(int(part.m_borders), 3);
    EXPECT_TRUE(SetComponentProperty(&part, u"Ratio", QStringLiteral("1.5")));
    EXPECT_DOUBLE_EQ(part.m_ratio, 1.5);
}

TEST(SetComponentProperty, UnconvertibleValuesRaiseAndLeaveThePropertyAlone)
{
    // The limits come from the property's own type: 99999999999 is too big for Width, 70000 for
    // Indent, and MaxLength takes no negative number. Checked refuses "yes" and "1", although
    // TextToBool accepts both. One unknown name such as Round spoils the whole set of flags.
    const struct
    {
        const char16_t *name;
        const char16_t *value;
    } cases[] = {
        {u"Width", u"wide"},        {u"Width", u""},          {u"Width", u"1.5"},
        {u"Width", u"99999999999"}, {u"MaxLength", u"-1"},    {u"Indent", u"70000"},
        {u"Checked", u"yes"},       {u"Checked", u"1"},       {u"Align", u"Middle"},
        {u"Borders", u"TopBorder|Round"}, {u"Ratio", u"x"},   {u"Items", u"a,b"},
        {u"Version", u"2.0"},
    };
    for (const auto &c : cases) {
        // A new part for each row means the values checked below are the ones a TestControl starts
        // with: width 10, maximum length 5, unchecked, aligned left.
        TestControl part(QStringLiteral("Part"));
        EXPECT_THROW(SetComponentProperty(&part, c.name, QString::fromUtf16(c.value)), Error)
            << QString::fromUtf16(c.name).toStdString() << "="
            << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(part.m_width, 10);
        EXPECT_EQ(part.m_maxLength, 5u);
        EXPECT_FALSE(part.m_checked);
        EXPECT_EQ(part.m_align, TestControl::AlignLeft);
        EXPECT_TRUE(part.m_items.isEmpty());
    }
}

TEST(SetComponentProperty, NothingToSetGivesFalse)
{
    TestControl part(QStringLiteral("Part"));
    // A name made of blanks counts as no name, and such a part is refused even though it has a
    // caption to set.
    TestControl nameless(QStringLiteral("  "));
    EXPECT_FALSE(SetComponentProperty(&part, u"  ", QStringLiteral("x")));
    EXPECT_FALSE(SetComponentProperty(nullptr, u"Caption", QStringLiteral("x")));
    EXPECT_FALSE(SetComponentProperty(&nameless, u"Caption", QStringLiteral("x")));
    EXPECT_TRUE(nameless.m_text.isEmpty());
    // The property is looked for before the value is converted. "wide" raises an Error for Width,
    // but for the absent Height it gives plain false.
    EXPECT_FALSE(SetComponentProperty(&part, u"Height", QStringLiteral("wide"))); // no error
}

TEST(ApplyTranslationEntry, TakesTheAttributeFromTheSecondToken)
{
    TestControl part(QStringLiteral("Part"));
    // One token, or none, leaves no attribute to set and gives 0. Empty tokens are passed over, so
    // "Part..Hint" names Hint. That name has no language and is applied all the same: choosing by
    // language belongs to TranslateComponents.
    EXPECT_EQ(ApplyTranslationEntry(&part, u" Part.Caption.ENG ", QStringLiteral("A")), 1);
    EXPECT_EQ(part.m_text, u"A");
    EXPECT_EQ(ApplyTranslationEntry(&part, u"Part..Hint", QStringLiteral("B")), 1);
    EXPECT_EQ(part.m_toolTip, u"B");
    EXPECT_EQ(ApplyTranslationEntry(&part, u"Part", QStringLiteral("C")), 0);
    EXPECT_EQ(ApplyTranslationEntry(&part, u"  ", QStringLiteral("C")), 0);
    EXPECT_EQ(ApplyTranslationEntry(&part, u"Part.Height.ENG", QStringLiteral("C")), 0);
    EXPECT_EQ(part.m_text, u"A");
}

TEST(TranslateComponents, AppliesOnlyTheChosenLanguage)
{
    const QStringList lines = {u"Label_DT.Caption.ENG=Hello"_qs};
    TestWindow w;
    EXPECT_EQ(w.translate(lines, u"RUS"), 0);
    EXPECT_EQ(w.label->m_text, u"...");
    EXPECT_EQ(w.translate(lines, u"ENG"), 1);
    EXPECT_EQ(w.label->m_text, u"Hello");

    // Letter case and outer blanks in the chosen language do not matter, and a blank language
    // stands for RUS.
    const struct
    {
        const char16_t *line;
        const char16_t *language;
    } sameLanguage[] = {
        {u"Label_DT.Caption.eng=x", u"ENG"}, {u"Label_DT.Caption.Eng=x", u" eng "},
        {u"Label_DT.Caption.RUS=x", u""},    {u"Label_DT.Caption.rus=x", u"  "},
    };
    for (const auto &c : sameLanguage) {
        TestWindow t;
        EXPECT_EQ(t.translate({QString::fromUtf16(c.line)}, c.language), 1)
            << QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(t.label->m_text, u"x");
    }
}

TEST(TranslateComponents, SkipsCommentsAndLinesWithoutAName)
{
    // The lines fail for different reasons. Some open with a mark such as * or /, and blanks or a
    // tab before it do not rescue them. Others have no "=" or no name before it. The rest name a
    // part, property or language that does not match: tokens are compared whole, so ENGLISH is not
    // ENG, and a blank inside a token counts, as in "Label_DT ".
    const char16_t *skipped[] = {
        u"*Label_DT.Caption.ENG=x", u"/Label_DT.Caption.ENG=x", u":Label_DT.Caption.ENG=x",
        u"-Label_DT.Caption.ENG=x", u"{Label_DT.Caption.ENG=x", u"=Label_DT.Caption.ENG=x",
        u"   *Label_DT.Caption.ENG=x", u"\t//Label_DT.Caption.ENG=x",
        u";Label_DT.Caption.ENG=x", // no part is named ";Label_DT"
        u"[Form_Main]", u"Label_DT.Caption.ENG", u"", u"    ", u"  =x", u"...=x",
        u"Label_DT.Caption=x",       // two tokens: the language token is empty
        u"Label_DT.Caption.ENGLISH=x", u"Label_DT .Caption.ENG=x", u"Nobody.Caption.ENG=x",
        u"Label_DT.Height.ENG=x",
    };
    for (const char16_t *line : skipped) {
        TestWindow w;
        EXPECT_EQ(w.translate({QString::fromUtf16(line)}, u"ENG"), 0)
            << QString::fromUtf16(line).toStdString();
        EXPECT_EQ(w.label->m_text, u"...") << QString::fromUtf16(line).toStdString();
    }
    TestWindow w;
    // A blank language chosen by the caller means RUS, but a language token missing from the line
    // does not.
    EXPECT_EQ(w.translate({u"Label_DT.Caption=x"_qs}, u""), 0); // not even for RUS
    EXPECT_EQ(w.translate({}, u"ENG"), 0);
    // A missing list or a missing window gives 0 like an empty list, without an error.
    EXPECT_EQ(TranslateComponents(w.window.get(), nullptr, u"ENG"), 0);
    const QStringList one = {u"Label_DT.Caption.ENG=x"_qs};
    EXPECT_EQ(TranslateComponents(nullptr, &one, u"ENG"), 0);
}

TEST(TranslateComponents, DotsAndPartNames)
{
    // Empty tokens are dropped before counting, so "Label_DT.Caption...ENG." reads as Label_DT,
    // Caption, ENG. Tokens after the third are ignored.
    const struct
    {
        const char16_t *line;
        const char16_t *expected;
    } cases[] = {
        {u"Label_DT..Caption.ENG=two dots", u"two dots"},
        {u".Label_DT.Caption.ENG=leading dot", u"leading dot"},
        {u"Label_DT.Caption...ENG.=trailing dots", u"trailing dots"},
        {u"label_dt.CAPTION.ENG=any case", u"any case"},
        {u"  Label_DT.Caption.ENG=blanks before", u""}, // the name as written has the blanks
        {u"Label_DT.Caption.ENG.extra=more tokens", u"more tokens"},
    };
    for (const auto &c : cases) {
        TestWindow w;
        // The row with leading blanks still counts as 1 although its caption ends up empty:
        // finding the part and fetching the value are separate steps, and only the second one
        // misses.
        EXPECT_EQ(w.translate({QString::fromUtf16(c.line)}, u"ENG"), 1)
            << QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(w.label->m_text, QString::fromUtf16(c.expected));
    }
}

// The value is not taken from the line at hand. The line supplies part, attribute and language,
// then its trimmed name is looked up among the lines without regard to case, and the first match
// supplies the value. A lookup that finds nothing gives an empty text, which is still applied and
// counted.
TEST(TranslateComponents, ValueIsTheTextAfterTheFirstEqualsOfTheFirstLineOfThatName)
{
    {
        TestWindow w;
        // The split is at the first "=" alone, so later ones and the outer blanks stay in the
        // value.
        EXPECT_EQ(w.translate({u"Label_DT.Caption.ENG= a=b = c "_qs}, u"ENG"), 1);
        EXPECT_EQ(w.label->m_text, u" a=b = c ");
    }
    {
        // The lookup compares the name as written: blanks before "=" find no line.
        TestWindow w;
        // The trimmed name is "Label_DT.Caption.ENG", while the line reads "Label_DT.Caption.ENG
        // ", so nothing matches and the caption is emptied.
        EXPECT_EQ(w.translate({u"Label_DT.Caption.ENG  =x"_qs}, u"ENG"), 1);
        EXPECT_EQ(w.label->m_text, u"");
    }
    {
        // ...unless an earlier line is written exactly as the trimmed name.
        TestWindow w;
        // The RUS line is left out and both ENG lines count, which makes 2. The second one looks
        // up its trimmed name, finds the line before it and sets "early" again.
        EXPECT_EQ(w.translate({u"Label_DT.Caption.RUS=русский"_qs, u"Label_DT.Caption.ENG=early"_qs,
                               u"Label_DT.Caption.ENG  =late"_qs},
                              u"ENG"),
                  2);
        EXPECT_EQ(w.label->m_text, u"early");
    }
    {
        // Two lines of one name: both count, both take the first line's value.
        TestWindow w;
        EXPECT_EQ(w.translate({u"Label_DT.Caption.ENG=first"_qs, u"Label_DT.Hint.ENG=hint"_qs,
                               u"label_dt.caption.eng=second"_qs},
                              u"ENG"),
                  3);
        EXPECT_EQ(w.label->m_text, u"first");
        EXPECT_EQ(w.label->m_toolTip, u"hint");
    }
}

TEST(TranslateComponents, LeavesTheWindowTimerAndFontChooserAlone)
{
    TestWindow w;
    // Of these six lines the one for Panel1 counts. The window is not a part of itself, and the
    // timer, the font chooser and the main menu's caption are passed over even where a matching
    // property exists, as with the timer's interval.
    EXPECT_EQ(w.translate({u"Form_Main.Caption.ENG=Main"_qs, u"Timer1.Interval.ENG=5"_qs,
                           u"Timer1.Enabled.ENG=True"_qs, u"FontDialog1.Caption.ENG=Arial"_qs,
                           u"MainMenu1.Caption.ENG=Menu"_qs, u"Panel1.Caption.ENG=Panel"_qs},
                          u"ENG"),
              1);
    EXPECT_EQ(w.window->m_text, u"Окно");
    EXPECT_EQ(w.timer->interval(), 100);
    // Enabled=True must not start the timer.
    EXPECT_FALSE(w.timer->isActive());
    EXPECT_EQ(w.fontDialog->property("text").toString(), u"Tahoma");
    EXPECT_EQ(w.menu->property("text").toString(), u"menu");
    EXPECT_EQ(w.panel->m_text, u"Panel"); // a hidden panel is a control too
}

TEST(TranslateComponents, MainMenuOwnerDrawIsSetButNotCounted)
{
    TestWindow w;
    // The menu has no such property at first. The line creates it as a dynamic one, always under
    // the spelling ownerDraw, whatever letter case the line uses.
    EXPECT_FALSE(w.menu->property("ownerDraw").isValid());
    // The value is read as TextToBool reads it, so "да" works here, whereas an ordinary yes/no
    // property would raise an Error for it.
    EXPECT_EQ(w.translate({u"MainMenu1.OwnerDraw.ENG=да"_qs}, u"ENG"), 0);
    EXPECT_TRUE(w.menu->property("ownerDraw").toBool());
    EXPECT_EQ(w.translate({u"MainMenu1.ownerdraw.ENG=0"_qs}, u"ENG"), 0);
    EXPECT_FALSE(w.menu->property("ownerDraw").toBool());
    // The language filter holds for this special case too: the RUS line says Yes, but with ENG
    // chosen the value stays false.
    EXPECT_EQ(w.translate({u"MainMenu1.OwnerDraw.RUS=Yes"_qs}, u"ENG"), 0);
    EXPECT_FALSE(w.menu->property("ownerDraw").toBool());
}

TEST(TranslateComponents, UnconvertibleValueStopsTheRunAfterEarlierLinesTookEffect)
{
    TestWindow w;
    // The bad value stands in the middle on purpose. The line before it must keep its effect,
    // since nothing is rolled back, and the line after it must not be reached.
    const QStringList lines = {u"Label_DT.Caption.ENG=Date"_qs, u"CB_YesTranslate.Width.ENG=wide"_qs,
                               u"GroupBox_Files.Caption.ENG=Files"_qs};
    try {
        w.translate(lines, u"ENG");
        FAIL() << "a word was taken for a whole number";
    } catch (const Error &error) {
        // The message has to name both the value and the part, so that the faulty line can be
        // found in the file.
        EXPECT_TRUE(error.text().contains(u"wide")) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(u"CB_YesTranslate")) << error.text().toStdString();
    }
    EXPECT_EQ(w.label->m_text, u"Date");
    EXPECT_EQ(w.check->m_width, 10);
    EXPECT_EQ(w.group->m_title, u"Файлы : ");
}

namespace {

// A window that tells its menu items and draws captions its own way.
class MenuAwareAttributes : public PartAttributes
{
public:
    // A menu item is told by the name of its parent. Parts with another parent, or with none, get
    // the kind the base class gives them.
    PartKind kind(const QObject *part) const override
    {
        if (part->parent() && part->parent()->objectName() == u"MainMenu1")
            return PartKind::MenuItem;
        return PartAttributes::kind(part);
    }
    // Counts the call and then lets the base class set the caption, so the test can tell that
    // captions went through this override and still took effect.
    bool setCaption(QObject *part, const QString &text) const override
    {
        ++captions;
        return PartAttributes::setCaption(part, text);
    }
    // Mutable because setCaption is const and still has to count.
    mutable int captions = 0;
};

} // namespace

TEST(TranslateComponents, MenuItemsAndTheWindowsOwnCaptionMapping)
{
    TestWindow w;
    MenuAwareAttributes attributes;
    EXPECT_EQ(w.translate({u"N2_FileOpen.Caption.ENG=Open"_qs, u"Label_DT.Caption.ENG=Date"_qs},
                          u"ENG", attributes),
              2);
    EXPECT_EQ(w.menuItem->m_text, u"Open");
    // Two calls for two lines: the menu item's caption and the label's both pass through the
    // window's own mapping.
    EXPECT_EQ(attributes.captions, 2);
}

TEST(TranslateForm, ReadsTheWindowsFileFromTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestWindow w;
    // A window without a translation file is an ordinary case: the result is 0 and no error is
    // raised.
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path(), u"ENG"), 0); // no file
    {
        QFile file(dir.filePath("Form_Main_trn.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Puts several file features together: a UTF-8 mark, a section header that is skipped, CR
        // LF ends and a last line without an end. The escaped bytes are the UTF-8 form of "Дата",
        // the caption expected for RUS below.
        file.write("\xEF\xBB\xBF[Form_Main]\r\nLabel_DT.Caption.ENG=Date\r\n"
                   "GroupBox_Files.Caption.ENG=Files : \r\nLabel_DT.Caption.RUS=\xD0\x94\xD0\xB0"
                   "\xD1\x82\xD0\xB0");
    }
    EXPECT_EQ(TranslateForm(nullptr, dir.path(), u"ENG"), 0);
    EXPECT_EQ(TranslateForm(w.window.get(), u"   ", u"ENG"), 0);
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path(), u"ENG"), 2);
    EXPECT_EQ(w.label->m_text, u"Date");
    EXPECT_EQ(w.group->m_title, u"Files : ");
    // A slash at the end of the folder and a lower-case language make no difference. The count is
    // 1 because the file has a single RUS line.
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path() + u'/', u"rus"), 1);
    EXPECT_EQ(w.label->m_text, u"Дата");

    // The file name comes from the window's object name at the time of the call. A blank name
    // leads to no file, while blanks around a real name are trimmed and the same file is found
    // again.
    w.window->setObjectName(QStringLiteral("  "));
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path(), u"ENG"), 0);
    w.window->setObjectName(QStringLiteral(" Form_Main "));
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path(), u"ENG"), 2);
}

TEST(TranslateForm, EmptyFileChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("Form_Main_trn.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening for writing has already created the file, so closing it at once leaves one of zero
    // length.
    file.close();
    TestWindow w;
    EXPECT_EQ(TranslateForm(w.window.get(), dir.path(), u"ENG"), 0);
    EXPECT_EQ(w.label->m_text, u"...");
}

TEST(ApplyTranslation, OnlyWhenAllowedAndALanguageIsSelected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("Form_Main_trn.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Label_DT.Caption.ENG=Date\n");
    }
    TestWindow w;
    EXPECT_EQ(ApplyTranslation(w.window.get(), dir.path(), false, u"ENG"_qs), 0);
    EXPECT_EQ(w.label->m_text, u"...");
    // No language selected means no translation at all. That differs from a blank language, which
    // TranslateComponents takes as RUS.
    EXPECT_EQ(ApplyTranslation(w.window.get(), dir.path(), true, std::nullopt), 0);
    EXPECT_EQ(w.label->m_text, u"...");
    EXPECT_EQ(ApplyTranslation(w.window.get(), dir.path(), true, u"ENG"_qs), 1);
    EXPECT_EQ(w.label->m_text, u"Date");
}

// ---------------------------------------------------------------------------------------------
// The shipped translation file.

namespace {

// One line of the file cut into its parts. The name tokens and the value are kept as written,
// blanks included, so that the tests compare the file's exact text.
struct ShippedLine
{
    QString part;
    QString attribute;
    QString language;
    QString value;
};

// Parses the file apart from the code under test and more strictly. A name must have exactly three
// tokens; one that does not is reported as a failure and left out of the result. The file is read
// anew on each call.
QList<ShippedLine> shippedLines()
{
    QList<ShippedLine> result;
    const QStringList lines = ReadTextLines(QStringLiteral(CORVELLA_DATA_DIR "/Setting/Form_Main_trn.ini"));
    for (const QString &line : lines) {
        // Trimming serves just the decision to skip the line. The test for emptiness comes first
        // because front() needs at least one character.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || TranslationCommentChars.contains(trimmed.front())
            || !line.contains(u'='))
            continue;
        // Cuts at the first "=": A.Caption.ENG=x=y gives the name A.Caption.ENG, and section 1 to
        // the end gives the value x=y.
        const QString name = line.section(u'=', 0, 0);
        const QStringList tokens = name.split(u'.');
        EXPECT_EQ(tokens.size(), 3) << line.toStdString();
        if (tokens.size() == 3)
            result.append({tokens[0], tokens[1], tokens[2], line.section(u'=', 1)});
    }
    return result;
}

} // namespace

TEST(ShippedTranslation, EnglishAndRussianCoverTheSameTexts)
{
    const QList<ShippedLine> lines = shippedLines();
    QSet<QString> english, russian;
    for (const ShippedLine &line : lines) {
        // The key leaves the language out, so that the English and Russian sets can be compared
        // directly.
        const QString key = line.part + u'.' + line.attribute;
        // Besides captions and tips: the texts a part keeps for the program to show later (the
        // problems list's titles, kinds, summary and the status line's record place among them),
        // the file filter's entries, and the texts of failures and messages.
        EXPECT_TRUE(line.attribute == u"Caption" || line.attribute == u"Hint" || line.attribute == u"CancelledText"
                    || line.attribute == u"ExportCancelledText" || line.attribute == u"NotShownText"
                    || line.attribute == u"FoundText" || line.attribute == u"UncheckedText"
                    || line.attribute == u"placeholderText"
                    || line.attribute == u"SummaryText" || line.attribute == u"PlaceText"
                    || line.attribute == u"ColumnTitles" || line.attribute == u"KindNames"
                    || (line.part == u"FilterComboBox1" && line.attribute == u"Filter") || line.part == u"ErrorTexts"
                    || line.part == u"ProblemTexts")
            << key.toStdString();
        QSet<QString> *set = line.language == u"ENG" ? &english
            : line.language == u"RUS"                ? &russian
                                                     : nullptr;
        if (!set) {
            ADD_FAILURE() << "language " << line.language.toStdString();
            continue;
        }
        // A name given twice would be misleading in the file, because the value of the first such
        // line is used for both.
        EXPECT_FALSE(set->contains(key)) << key.toStdString();
        set->insert(key);
    }
    EXPECT_EQ(english, russian);
    // Two empty sets are equal as well, so this floor keeps a file that yields no lines from
    // passing.
    EXPECT_GE(english.size(), 40);
}

TEST(ShippedTranslation, EveryUserTextHasItsLinesAndTheRussianOnesAreTheProgramsOwn)
{
    // The texts of failures and messages, and those of the problems list, each under its part.
    const std::pair<const char16_t *, QList<UserTextPattern>> catalogues[] = {
        {u"ErrorTexts", UserTexts::all()},
        {u"ProblemTexts", ProblemTexts::all()},
    };
    for (const auto &[part, patterns] : catalogues) {
        SCOPED_TRACE(QString::fromUtf16(part).toStdString());
        QHash<QString, QString> english, russian;
        for (const ShippedLine &line : shippedLines()) {
            // A line whose language is not ENG lands among the Russian ones. That is enough here
            // because the test above fails on other languages.
            if (line.part == part)
                (line.language == u"ENG" ? english : russian).insert(line.attribute, line.value);
        }
        for (const UserTextPattern &pattern : patterns) {
            const QString key = QString::fromLatin1(pattern.key);
            // The Russian line must repeat the program's own pattern character for character, so a
            // changed text in the program needs the same change in the file.
            EXPECT_EQ(russian.value(key), QString::fromUtf16(pattern.pattern)) << pattern.key;
            ASSERT_TRUE(english.contains(key)) << pattern.key;
            // The same values in the same roles: every %N of the pattern is in the translation.
            for (int n = 1; n <= 4; ++n) {
                // Checks %1 to %4 one by one. A mark present in one language alone would drop a
                // value from the message or leave a bare mark standing in it.
                const QString mark = u'%' + QString::number(n);
                EXPECT_EQ(english.value(key).contains(mark), russian.value(key).contains(mark)) << pattern.key << " " << n;
            }
        }
        // With each pattern found above, equal sizes also rule out lines left over for keys the
        // program does not have.
        EXPECT_EQ(english.size(), patterns.size());
        EXPECT_EQ(russian.size(), patterns.size());
    }
}

TEST(ShippedTranslation, SwitchesToEnglishAndBackToTheRussianTexts)
{
    // One part per name of the file, holding the window's Russian texts.
    TestControl window(QStringLiteral("Form_Main"));
    // The hash merely points at the parts. They are children of the window, which deletes them at
    // the end of the test.
    QHash<QString, TestControl *> parts;
    const QList<ShippedLine> lines = shippedLines();
    for (const ShippedLine &line : lines) {
        // A part is created at the first line that names it, so further attributes and the other
        // language reuse it.
        if (!parts.contains(line.part))
            parts.insert(line.part, new TestControl(line.part, &window));
        // The window gives a part the properties its lines name beside caption and tip.
        if (line.attribute != u"Caption" && line.attribute != u"Hint")
            parts[line.part]->setProperty(line.attribute.toLatin1().constData(), QString());
    }
    // Both languages cover the same keys, as checked above, so half of the lines belong to each. A
    // result equal to this number means that no line of that language was passed over.
    const int perLanguage = int(parts.size() > 0 ? lines.size() / 2 : 0);

    // English goes first so that the Russian run has to replace real values and not just fill
    // empty ones.
    EXPECT_EQ(TranslateForm(&window, QStringLiteral(CORVELLA_DATA_DIR "/Setting"), u"ENG"), perLanguage);
    EXPECT_EQ(parts[u"CB_YesTranslate"_qs]->m_text, u"Allow");
    EXPECT_EQ(parts[u"TabSheet2"_qs]->m_text, u"Settings");
    EXPECT_EQ(parts[u"SpeedButton_TreeRefresh"_qs]->m_toolTip, u"Refresh \"tree\" ...");
    EXPECT_EQ(parts[u"SpeedButton_OpenCancel"_qs]->property("CancelledText").toString(), u"Opening the file was cancelled");
    EXPECT_TRUE(parts[u"Help1"_qs]->property("NotShownText").toString().startsWith(u"Nothing here can show the help"));

    EXPECT_EQ(TranslateForm(&window, QStringLiteral(CORVELLA_DATA_DIR "/Setting"), u"RUS"), perLanguage);
    // The captions are compared exactly, with their doubled, leading and trailing blanks, so
    // trimming a value in the file makes this fail.
    const struct
    {
        const char16_t *part;
        const char16_t *caption;
    } captions[] = {
        {u"N1_File", u"Файл"},
        {u"N2_FileOpen", u"Открыть"},
        {u"TabSheet1", u"Файлы-Записи"},
        {u"GroupBox_Files", u"Файлы : "},
        {u"Label_FilesExtention", u"Расширение файлов :  "},
        {u"CB_EncodingAutodetect", u"Тип кодировки: АвтоОпределение"},
        {u"Label_EncodingType", u"Тип кодировки :  "},
        {u"CB_YesCodePage", u"Использовать кодовую страницу :"},
        {u"CB_YesAutoViewFile", u"Визуализировать библ.записи при выборе файла"},
        {u"GroupBox_Tree", u"\"Дерево\" библ.записей : "},
        {u"TabSheet3", u"Библ. Запись"},
        {u"CB_FieldName_Show", u"Наименов. полей показать"},
        {u"CB_SGBR_YesSorted_Code", u"Сортировать по коду"},
        {u"CB_SGBR_AutoSize1", u"АвтоФорматирование"},
        {u"TabSheet4", u"Текст файла"},
        {u"TabSheet2", u"Настройка"},
        {u"GroupBox_Tree_Set", u"\"Дерево\"  Библ.Записей : "},
        {u"Label_Tree_Set_FontName", u"   Имя шрифта = "},
        {u"Label_Tree_Set_FontSize", u"   Размер шрифта = "},
        {u"CB_Tree_AutoExpand", u"\"АвтоРаскрытие\""},
        {u"GroupBox_Bibl_Set", u"Библ.Запись : "},
        {u"Label_Bibl_Set_FontName", u"   Имя шрифта = "},
        {u"Label_Bibl_Set_FontSize", u"   Размер шрифта = "},
        {u"CB_SGBR_AutoSize", u"АвтоФорматирование колонок по ширине"},
        {u"Label_FieldName_MaxSize", u"Имена полей: Макс.размер = "},
        {u"Label_Chars", u"симв."},
        {u"Label_FieldName_MaxW", u"Имена полей: Ширина колонок= "},
        {u"Label_Pixels", u"пикселей"},
        {u"GroupBox_Translate", u"Перевод : "},
        {u"Label_CurrentTranslate", u"Текущий язык перевода : "},
        {u"CB_YesTranslate", u"Разрешить"},
        {u"TabSheet5", u"RUSMARC"},
        {u"GroupBox_RM_Groups", u"Группы : "},
        {u"GroupBox_RM_Fields", u"Поля : "},
    };
    for (const auto &c : captions) {
        const QString part = QString::fromUtf16(c.part);
        // Must stop the test when the part is missing: operator[] on the hash would insert a null
        // pointer, and the next line would follow it.
        ASSERT_TRUE(parts.contains(part)) << part.toStdString();
        EXPECT_EQ(parts[part]->m_text, QString::fromUtf16(c.caption)) << part.toStdString();
    }
    // The tool tips go through the same round trip and are checked apart from the captions, since
    // they are kept in a different property.
    const struct
    {
        const char16_t *part;
        const char16_t *hint;
    } hints[] = {
        {u"SpeedButton_Tree_FontSelect", u"Выбрать шрифт ..."},
        {u"SpeedButton_TreeRefresh", u"Обновить \"дерево\" ..."},
        {u"SpeedButton_TreeExpand", u"Раскрыть \"дерево\" ..."},
        {u"SpeedButton_TreeCollapse", u"Закрыть \"дерево\" ..."},
        {u"SpeedButton_Bibl_FontSelect", u"Выбрать шрифт ..."},
        {u"SpeedButton_BiblRefresh", u"Обновить \"запись\" ..."},
        {u"SpeedButton_BiblAutoResize", u"АвтоФорматирование колонок по ширине"},
        {u"SpeedButton_FT_FontSelect", u"Выбрать шрифт ..."},
        {u"SpeedButton_Tree_Set_FontSelect", u"Выбрать шрифт ..."},
        {u"SpeedButton_Bibl_Set_FontSelect", u"Выбрать шрифт ..."},
    };
    for (const auto &c : hints) {
        const QString part = QString::fromUtf16(c.part);
        ASSERT_TRUE(parts.contains(part)) << part.toStdString();
        EXPECT_EQ(parts[part]->m_toolTip, QString::fromUtf16(c.hint)) << part.toStdString();
    }
}
