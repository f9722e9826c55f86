#pragma once

#include <QString>
#include <QStringView>

namespace Corvella {

// A record view row as text to copy: the tag, a blank, the indicators and the value as the row
// shows them ("200 1#$aTitle$eSubtitle"). A subfield delimiter left in either reads "$", any
// other control character its sign (ControlSign): the copy never holds one.
QString GridRowCopyText(QStringView tag, QStringView indicators, QStringView value);

// The same from a field's data as the field table holds it, split as the record view splits it
// (indicators when the first subfield delimiter stands at position 3 or later, "#" for a blank).
QString FieldCopyText(QStringView tag, QStringView data);

// A whole record text as mnemonic text, one field a line, as the mnemonic export writes it
// ("=LDR  ...", "=200  1\$aTitle$eSubtitle") but with the leader and field 100 as they stand;
// empty when the record cannot be decoded.
QString RecordCopyText(QStringView record);

} // namespace Corvella
