#pragma once

#include <QString>
#include <QStringView>

namespace Corvella {

// The format family and kind of one record.
enum class RecordFormat {
    UnimarcBibliographic, // RUSMARC or UNIMARC bibliographic
    UnimarcAuthority,     // RUSMARC or UNIMARC authorities
    Marc21Bibliographic,
    Marc21Authority,
    Unknown,
};

// Decides the format of a record text from its leader and fixed fields: RUSMARC and UNIMARC
// records have the general processing data in 100 $a (at least 24 characters, the first eight
// the date entered on file), authority records with leader position 6 "x", "y" or "z"; MARC 21
// records have field 008, authority records with leader position 6 "z", bibliographic ones
// with one of "acdefgijkmoprt". Fields are found through the directory.
RecordFormat DetectRecordFormat(QStringView record);

// The format as the window names it ("RUSMARC/UNIMARC, библиографическая запись", ...).
QString RecordFormatText(RecordFormat format);

// Field 100 $a of a record text (the first field 100 with a subfield a), or empty.
QStringView GeneralProcessingData(QStringView record);

} // namespace Corvella
