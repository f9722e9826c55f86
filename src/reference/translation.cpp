/*
 * Applies translation lines such as "Button1.Caption.RUS=Текст" to the objects below a window.
 * ApplyTranslation passes the chosen language to TranslateForm, which reads the window's file and
 * hands its lines to TranslateComponents; that picks the lines of one language, looks up each part
 * and sends the value through ApplyTranslationEntry to SetComponentProperty. A PartAttributes
 * object decides what a part is and where its caption and hint live, so a window can change both
 * by overriding it. A missing window, part, attribute or file ends quietly in 0 or false, while a
 * value that does not fit its property throws Error.
 */
#include "translation.h"

#include "textlines.h"

#include "core/error.h"
#include "core/text.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QTimer>
#include <QVariant>

namespace Corvella {

namespace {

constexpr QStringView CaptionAttribute = u"Caption";
constexpr QStringView HintAttribute = u"Hint";
constexpr QStringView TokenDelimiters = u".";

bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameText(QLatin1StringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name must match exactly, letter case included, unlike in findProperty. Callers test with it
// before QObject::setProperty, which would otherwise add a new dynamic property to a part that has
// none of that name.
bool hasNamedProperty(const QObject *part, const char *name)
{
    return part->metaObject()->indexOfProperty(name) >= 0
        || part->dynamicPropertyNames().contains(QByteArray(name));
}

// A Qt property of part whose name equals name without regard to letter case: a declared one
// (index >= 0) or a dynamic one (its exact name).
struct FoundProperty
{
    int index = -1;
    QByteArray dynamicName;
    bool found() const { return index >= 0 || !dynamicName.isEmpty(); }
};

// Declared properties are tried from index 0, so those of base classes come before those of the
// derived class and win when names differ only in letter case. A dynamic name is kept in its exact
// spelling because QObject::property and setProperty distinguish case.
FoundProperty findProperty(const QObject *part, QStringView name)
{
    FoundProperty result;
    const QMetaObject *meta = part->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (sameText(QLatin1StringView(meta->property(i).name()), name)) {
            result.index = i;
            return result;
        }
    }
    const QList<QByteArray> dynamicNames = part->dynamicPropertyNames();
    for (const QByteArray &dynamicName : dynamicNames) {
        if (sameText(QString::fromUtf8(dynamicName), name)) {
            result.dynamicName = dynamicName;
            return result;
        }
    }
    return result;
}

[[noreturn]] void throwBadValue(const QObject *part, QStringView name, const QString &value,
                                const UserText &expected)
{
    throw Error(UserTexts::InvalidPropertyValue.with({value, part->objectName(), name.toString()}), expected);
}

[[noreturn]] void throwNotFromText(const QObject *part, QStringView name)
{
    throw Error(UserTexts::PropertyNotFromText.with({part->objectName(), name.toString()}));
}

// A whole number as ToIntDef reads it. ToIntDef answers its default for anything unreadable,
// so two different defaults agree exactly when the text is a number.
std::optional<int> readWholeNumber(QStringView text)
{
    // For "12" both calls give 12, which is returned; for "abc" they give 0 and 1, which differ,
    // so there is no number. One call alone could not tell "0" from unreadable text.
    const int a = ToIntDef(text, 0);
    const int b = ToIntDef(text, 1);
    if (a != b)
        return std::nullopt;
    return a;
}

// Key names of an enumeration (one key) or of flags (keys joined by "|" or ",", optionally in
// "[...]"), matched without regard to letter case.
std::optional<int> readEnumKeys(const QMetaEnum &enumerator, QStringView text)
{
    auto keyValue = [&enumerator](QStringView key) -> std::optional<int> {
        for (int i = 0; i < enumerator.keyCount(); ++i) {
            if (sameText(QLatin1StringView(enumerator.key(i)), key))
                return enumerator.value(i);
        }
        return std::nullopt;
    };
    QStringView trimmed = Trim(text);
    if (!enumerator.isFlag())
        return keyValue(trimmed);
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        trimmed = Trim(trimmed.sliced(1, trimmed.size() - 2));
    // The values are joined with OR, so a key given twice changes nothing, and one unknown key
    // makes the whole text unreadable. With no token at all the result is 0, that is, no flag set.
    int value = 0;
    const qsizetype count = TokenCount(trimmed, u"|,", true);
    for (qsizetype i = 1; i <= count; ++i) {
        const std::optional<int> key = keyValue(Trim(NthToken(trimmed, i, u"|,", true)));
        if (!key)
            return std::nullopt;
        value |= *key;
    }
    return value;
}

// The value as a QVariant of type, or an error naming what was expected.
QVariant convertValue(const QObject *part, QStringView name, const QString &value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
        return value;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const std::optional<int> number = readWholeNumber(value);
        if (!number)
            throwBadValue(part, name, value, UserTexts::WholeNumberExpected.with());
        QVariant result(*number);
        if (!result.convert(type))
            throwBadValue(part, name, value, UserTexts::NumberOutOfRange.with());
        // The result is compared with the number read because a conversion to a narrower type can
        // succeed and still change it: 70000 in a 16-bit short becomes 4464. The sign needs its
        // own test, since -1 stored as a 64-bit unsigned value comes back from toLongLong as -1
        // and would look equal.
        const bool isUnsigned = type.id() == QMetaType::UInt || type.id() == QMetaType::ULong
            || type.id() == QMetaType::ULongLong || type.id() == QMetaType::UShort;
        if ((isUnsigned && *number < 0) || result.toLongLong() != *number)
            throwBadValue(part, name, value, UserTexts::NumberOutOfRange.with());
        return result;
    }
    case QMetaType::Bool: {
        const QStringView trimmed = Trim(value);
        if (sameText(trimmed, u"True"))
            return true;
        if (sameText(trimmed, u"False"))
            return false;
        throwBadValue(part, name, value, UserTexts::TrueOrFalseExpected.with());
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double number = Trim(value).toDouble(&ok);
        if (!ok)
            throwBadValue(part, name, value, UserTexts::NumberExpected.with());
        QVariant result(number);
        result.convert(type);
        return result;
    }
    default:
        throwNotFromText(part, name);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

const PartAttributes &PartAttributes::standard()
{
    static const PartAttributes attributes;
    return attributes;
}

PartKind PartAttributes::kind(const QObject *part) const
{
    if (!part)
        return PartKind::Other;
    // Tested before the name, so that a timer is left alone whatever it is called. MenuItem is not
    // answered by this default; TranslateComponents treats it like Control.
    if (qobject_cast<const QTimer *>(part))
        return PartKind::Other;
    const QString name = part->objectName();
    if (sameText(name, u"MainMenu1"))
        return PartKind::MainMenu;
    if (sameText(name, u"Timer1") || sameText(name, u"FontDialog1"))
        return PartKind::Other;
    return PartKind::Control;
}

bool PartAttributes::hasCaption(const QObject *part) const
{
    return part
        && (hasNamedProperty(part, "text") || hasNamedProperty(part, "title")
            || hasNamedProperty(part, "windowTitle"));
}

bool PartAttributes::setCaption(QObject *part, const QString &text) const
{
    if (!part)
        return false;
    // The order matters: every QWidget declares windowTitle, so a button or a group box has it
    // besides its text or title. With windowTitle first, the visible caption would stay as it was.
    // The names must be those hasCaption tests, for SetComponentProperty asks that first.
    for (const char *name : {"text", "title", "windowTitle"}) {
        if (hasNamedProperty(part, name)) {
            part->setProperty(name, text);
            return true;
        }
    }
    return false;
}

bool PartAttributes::hasHint(const QObject *part) const
{
    return part && hasNamedProperty(part, "toolTip");
}

bool PartAttributes::setHint(QObject *part, const QString &text) const
{
    if (!hasHint(part))
        return false;
    part->setProperty("toolTip", text);
    return true;
}

// No test for the property comes first: when the menu does not declare it, setProperty creates it
// as a dynamic one.
void PartAttributes::setMenuOwnerDraw(QObject *menu, bool on) const
{
    if (menu)
        menu->setProperty("ownerDraw", on);
}

// ---------------------------------------------------------------------------------------------

QString TranslationFileName(QStringView windowName)
{
    const QStringView name = Trim(windowName);
    if (name.isEmpty())
        return {};
    return name.toString() + QStringLiteral("_trn.ini");
}

bool TextToBool(QStringView text, bool def)
{
    const QStringView trimmed = Trim(text);
    if (trimmed.isEmpty())
        return def;
    const QString upper = trimmed.toString().toUpper();
    static const QStringList yes = {
        QStringLiteral("Y"),    QStringLiteral("YES"),  QStringLiteral("YE"),
        QStringLiteral("Д"),    QStringLiteral("ДА"),   QStringLiteral("TRUE"),
        QStringLiteral("ИСТИНА"),
    };
    if (yes.contains(upper))
        return true;
    // Any other text counts by its number: "2" is true, while "0", "-1" and a word such as "no"
    // are false.
    return ToIntDef(upper, 0) > 0;
}

QObject *FindWindowPart(QObject *window, QStringView name)
{
    if (!window || name.isEmpty())
        return nullptr;
    const QList<QObject *> parts = window->findChildren<QObject *>();
    for (QObject *part : parts) {
        if (sameText(part->objectName(), name))
            return part;
    }
    return nullptr;
}

bool HasProperty(const QObject *part, QStringView name, const PartAttributes &attributes)
{
    const QStringView trimmed = Trim(name);
    if (!part || trimmed.isEmpty())
        return false;
    // Caption and Hint are settled before the Qt properties are searched, so a property that
    // itself bears one of these names is reached only if attributes maps to it.
    // SetComponentProperty keeps the same order.
    if (sameText(trimmed, CaptionAttribute))
        return attributes.hasCaption(part);
    if (sameText(trimmed, HintAttribute))
        return attributes.hasHint(part);
    return findProperty(part, trimmed).found();
}

bool SetComponentProperty(QObject *part, QStringView name, const QString &value,
                          const PartAttributes &attributes)
{
    const QStringView trimmed = Trim(name);
    if (trimmed.isEmpty() || !part)
        return false;
    if (Trim(part->objectName()).isEmpty())
        return false;
    // Past this test the attribute exists, so a value that does not fit is reported by an
    // exception and not by false. It also means that findProperty below has a result: with no
    // declared index, dynamicName is filled.
    if (!HasProperty(part, trimmed, attributes))
        return false;
    if (sameText(trimmed, CaptionAttribute))
        return attributes.setCaption(part, value);
    if (sameText(trimmed, HintAttribute))
        return attributes.setHint(part, value);

    const FoundProperty found = findProperty(part, trimmed);
    if (found.index >= 0) {
        const QMetaProperty property = part->metaObject()->property(found.index);
        if (!property.isWritable())
            throw Error(UserTexts::PropertyReadOnly.with({part->objectName(), trimmed.toString()}));
        QVariant converted;
        // Enumerations and flags are taken out first, as convertValue has no case for them and
        // would refuse them. The key's int value is enough, because QMetaProperty::write accepts
        // it for an enumeration type.
        if (property.isEnumType()) {
            const std::optional<int> key = readEnumKeys(property.enumerator(), value);
            if (!key)
                throwBadValue(part, trimmed, value,
                              UserTexts::NameOfExpected.with({QString::fromLatin1(property.enumerator().name())}));
            converted = *key;
        } else {
            converted = convertValue(part, trimmed, value, property.metaType());
        }
        if (!property.write(part, converted))
            throwNotFromText(part, trimmed);
        return true;
    }
    // A dynamic property keeps the type of the value it holds.
    const QVariant current = part->property(found.dynamicName.constData());
    // The conversion runs before setProperty, so a bad value throws with the old one still in
    // place. The result of setProperty is not used: it is false for a dynamic property even when
    // the value was stored.
    part->setProperty(found.dynamicName.constData(),
                      convertValue(part, trimmed, value, current.metaType()));
    return true;
}

int ApplyTranslationEntry(QObject *part, QStringView name, const QString &value,
                          const PartAttributes &attributes)
{
    const QStringView trimmed = Trim(name);
    if (trimmed.isEmpty())
        return 0;
    // For "Button1.Caption.RUS" this is "Caption". The other two tokens are not compared here: the
    // caller must already have matched them to part and to the wanted language.
    const QStringView attribute = NthToken(trimmed, 2, TokenDelimiters, true);
    if (attribute.isEmpty())
        return 0;
    return SetComponentProperty(part, attribute, value, attributes) ? 1 : 0;
}

int TranslateComponents(QObject *window, const QStringList *lines, QStringView language,
                        const PartAttributes &attributes)
{
    if (!lines || lines->isEmpty() || !window)
        return 0;
    QString wanted = Trim(language).toString().toUpper();
    if (wanted.isEmpty())
        wanted = QStringLiteral("RUS");

    // Parts by case-folded name, the first in tree order winning, and the value of the first
    // line of each name as written: one pass each instead of a search per line.
    QHash<QString, QObject *> parts;
    // Object names are read once, before any value is set, so a line that sets objectName does not
    // change which part later lines find.
    const QList<QObject *> children = window->findChildren<QObject *>();
    for (QObject *child : children) {
        const QString key = child->objectName().toCaseFolded();
        if (!key.isEmpty() && !parts.contains(key))
            parts.insert(key, child);
    }
    // When a name occurs twice, both lines are applied below, but with the first one's value:
    // "Ok.Caption.RUS=A" followed by "ok.caption.rus=B" sets A twice and counts 2. Comment lines
    // enter this table too, but the sign at their start keeps their key apart from the names
    // looked up.
    QHash<QString, QString> firstValues;
    for (const QString &line : *lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.first(eq).toCaseFolded();
        // Everything after the first "=" belongs to the value, further "=" signs and blanks
        // included.
        if (!firstValues.contains(key))
            firstValues.insert(key, line.sliced(eq + 1));
    }

    int count = 0;
    for (const QString &line : *lines) {
        const QStringView trimmedLine = Trim(line);
        if (trimmedLine.isEmpty() || TranslationCommentChars.contains(trimmedLine.front()))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QStringView name = Trim(QStringView(line).first(eq));
        if (name.isEmpty())
            continue;
        const QStringView partName = NthToken(name, 1, TokenDelimiters, true);
        if (partName.isEmpty())
            continue;
        // The wanted language is in upper case and not empty, so it matches in any letter case,
        // and a name with an empty third token is passed over.
        if (NthToken(name, 3, TokenDelimiters, true).toString().toUpper() != wanted)
            continue;
        QObject *part = parts.value(partName.toString().toCaseFolded());
        if (!part)
            continue;
        const QString value = firstValues.value(name.toString().toCaseFolded());
        switch (attributes.kind(part)) {
        case PartKind::Control:
        case PartKind::MenuItem:
            count += ApplyTranslationEntry(part, name, value, attributes);
            break;
        case PartKind::MainMenu:
            // The menu's flag does not go through SetComponentProperty, so it takes all the
            // spellings of TextToBool, and an empty value switches it off. It is not added to
            // count.
            if (sameText(NthToken(name, 2, TokenDelimiters, true), u"OwnerDraw"))
                attributes.setMenuOwnerDraw(part, TextToBool(value, false));
            break;
        case PartKind::Other:
            break;
        }
    }
    return count;
}

int TranslateForm(QObject *window, QStringView dataFolder, QStringView language,
                  const PartAttributes &attributes)
{
    if (!window || Trim(window->objectName()).isEmpty())
        return 0;
    const QString fileName = TranslationFileName(window->objectName());
    QString folder = Trim(dataFolder).toString();
    if (folder.isEmpty())
        return 0;
    // Without the test for an empty folder above, the slash added here would make the path point
    // to the root folder. Either separator is accepted as an ending.
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    const std::optional<QStringList> lines = ReadListFileLines(folder + fileName);
    if (!lines || lines->isEmpty())
        return 0;
    return TranslateComponents(window, &*lines, language, attributes);
}

int ApplyTranslation(QObject *window, QStringView dataFolder, bool translationAllowed,
                     const std::optional<QString> &selectedLanguage,
                     const PartAttributes &attributes)
{
    if (!translationAllowed || !selectedLanguage)
        return 0;
    return TranslateForm(window, dataFolder, *selectedLanguage, attributes);
}

} // namespace Corvella
