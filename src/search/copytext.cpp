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

QString FieldCopyText(QStringView tag, QStringView data)
{
    const qsizetype delimiter = data.indexOf(QChar(SubfieldDelimiter)) + 1;
    if (delimiter <= 2)
        return GridRowCopyText(tag, {}, data);
    QString indicators = data.first(2).toString();
    indicators.replace(u' ', u'#');
    return GridRowCopyText(tag, indicators, data.sliced(2));
}

QString RecordCopyText(QStringView record)
{
    return MnemonicRecordText(record);
}

} // namespace Corvella
