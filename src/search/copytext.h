#pragma once

#include "core/marcrecord.h"

#include <QString>
#include <QStringView>

namespace Corvella {

// A record view row as text to copy: the tag, a blank, the indicators and the value as the row
// shows them ("200 1#$aTitle$eSubtitle"). A subfield delimiter left in either reads "$", any
// other control character its sign (ControlSign): the copy never holds one.
QString GridRowCopyText(QStringView tag, QStringView indicators, QStringView value);

// The same from a field as its record holds it, shown as the record view shows it: its
// indicators ("#" for a blank) when it has all of them and subfields, and the rest of its data.
QString FieldCopyText(const RecordField &field);

// A whole record text as mnemonic text, one field a line, as the mnemonic export writes it
// ("=LDR  ...", "=200  1\$aTitle$eSubtitle") but with the leader and field 100 as they stand;
// empty when the record cannot be decoded.
QString RecordCopyText(QStringView record);

} // namespace Corvella
