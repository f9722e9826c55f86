#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QObject;

// Interface translation: lines "Part.Attribute.LANG=value" of "<window>_trn.ini" set named
// attributes of the window's named parts through Qt's property system.
namespace Corvella {

// A line whose trimmed text begins with one of these characters is a comment.
inline constexpr QStringView TranslationCommentChars = u"*/:-{=";

// What a window part is, as far as translation cares.
enum class PartKind {
    Control,  // any part that is drawn or holds data, hidden ones included
    MenuItem, // an item of the main menu (or a submenu of it)
    MainMenu, // the main menu itself (MainMenu1): only its own-drawing flag can be set
    Other,    // the timer, the font chooser: never touched
};

// How the window maps the attribute names Caption and Hint, and its own kinds of parts, onto
// Qt. The default works on plain QObjects: a caption is the first of the properties "text",
// "title" or "windowTitle" that the part has, a hint is "toolTip"; a QTimer and a part named
// FontDialog1 are Other, a part named MainMenu1 is the main menu, everything else a control;
// the own-drawing flag is the dynamic property "ownerDraw" of the menu.
class PartAttributes
{
public:
    virtual ~PartAttributes() = default;
    // The one shared default.
    static const PartAttributes &standard();

    virtual PartKind kind(const QObject *part) const;
    virtual bool hasCaption(const QObject *part) const;
    virtual bool setCaption(QObject *part, const QString &text) const;
    virtual bool hasHint(const QObject *part) const;
    virtual bool setHint(QObject *part, const QString &text) const;
    // On: the window draws the menu's items itself (see the window's menu style).
    virtual void setMenuOwnerDraw(QObject *menu, bool on) const;
};

// The window's name trimmed, followed by "_trn.ini"; empty when the trimmed name is empty.
QString TranslationFileName(QStringView windowName);

// Trimmed text as a truth value: empty gives def; "Y", "YES", "YE", "Д", "ДА", "TRUE", "ИСТИНА"
// (any letter case) give true; anything else is true when ToIntDef(text, 0) > 0.
bool TextToBool(QStringView text, bool def);

// The part among window's descendants (not window itself) whose object name equals name
// without regard to letter case; the first in tree order when several do; null when none does.
QObject *FindWindowPart(QObject *window, QStringView name);

// Whether part has an attribute of the trimmed name: Caption and Hint as attributes says, any
// other name a Qt property (declared or dynamic) matched without regard to letter case.
bool HasProperty(const QObject *part, QStringView name,
                 const PartAttributes &attributes = PartAttributes::standard());

// Sets the attribute from value converted to its type: texts unchanged; whole numbers as
// ToIntDef reads them; bool from "True"/"False"; enumerations and flags by key names; reals
// in the C notation. Returns false, doing nothing, when the trimmed name is empty, part is null,
// its object name trimmed is empty or it has no such attribute. Throws Corvella::Error when the
// value cannot be converted or the attribute cannot be set from a text.
bool SetComponentProperty(QObject *part, QStringView name, const QString &value,
                          const PartAttributes &attributes = PartAttributes::standard());

// 1 when the attribute named by the second "."-token of the trimmed line name was set, else 0.
// Throws as SetComponentProperty does.
int ApplyTranslationEntry(QObject *part, QStringView name, const QString &value,
                          const PartAttributes &attributes = PartAttributes::standard());

// Applies the lines of language (trimmed, upper case, "RUS" when empty) to window's parts and
// returns the number of attributes set; 0 with no window or no lines. Stops at the first value
// that cannot be set by throwing Corvella::Error; what earlier lines set stays.
int TranslateComponents(QObject *window, const QStringList *lines, QStringView language,
                        const PartAttributes &attributes = PartAttributes::standard());

// Reads TranslationFileName(window's object name) in dataFolder and applies it with
// TranslateComponents; 0 when there is no window, no name, no folder, no file (a FIFO, a
// device or a socket counts as none) or no line.
// Throws Corvella::Error when the file exists but cannot be read.
int TranslateForm(QObject *window, QStringView dataFolder, QStringView language,
                  const PartAttributes &attributes = PartAttributes::standard());

// The language choice of the window: when translation is allowed and a language is selected,
// TranslateForm with it; else nothing. Returns what TranslateForm returned, or 0.
int ApplyTranslation(QObject *window, QStringView dataFolder, bool translationAllowed,
                     const std::optional<QString> &selectedLanguage,
                     const PartAttributes &attributes = PartAttributes::standard());

} // namespace Corvella
