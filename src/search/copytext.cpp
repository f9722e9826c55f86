/*
 * Builds the text copied for one row, field or whole record; the field form prepares its
 * indicators and joins its parts through the row form.
 */
#include "copytext.h"

#include "core/text.h"
#include "export/recordexport.h"

namespace Corvella {

QString GridRowCopyText(QStringView tag, QStringView indicators, QStringView value)
{
    QString text;
    text.reserve(tag.size() + 1 + indicators.size() + value.size());
    text.append(tag);
    text.append(u' ');
    text.append(indicators);
    text.append(value);
    return WithControlSigns(std::move(text));
}

QString FieldCopyText(const RecordField &field)
{
    if (!field.holdsDelimiter || !field.indicatorsComplete)
        return GridRowCopyText(field.tag, {}, field.data);
    QString indicators = field.indicators.toString();
    // Only blanks among the indicators become "#"; those in the data stay as they are.
    indicators.replace(u' ', u'#');
    return GridRowCopyText(field.tag, indicators, field.afterIndicators());
}

QString RecordCopyText(QStringView record)
{
    return MnemonicRecordText(record);
}

} // namespace Corvella
