/*
 * Ties each of four record formats to a list of field tags, so tests can loop over formats and
 * tags in one table. The array is an inline variable, so the including test files share one
 * object, filled at program start.
 */
#pragma once

#include "core/recordformat.h"

#include <QString>
#include <QStringList>

namespace Corvella::Test {

// The common fields of each record format whose subfields the shipped code tables name.
struct NamedSubfieldFields
{
    RecordFormat format;
    // Three-character tags in ascending order.
    QStringList tags;
};

// Each list is split at every single space, so the space ending a wrapped literal keeps "517" and
// "600" apart, and a doubled space would add an empty tag.
inline const NamedSubfieldFields NamedSubfieldFieldsOfEachFormat[] = {
    {RecordFormat::UnimarcBibliographic,
     QString("010 011 020 021 101 102 200 205 210 215 225 300 320 327 330 410 421 423 451 461 463 488 500 510 517 "
             "600 601 606 607 608 610 675 686 700 701 702 710 711 712 801 830 852 856 899")
         .split(u' ')},
    {RecordFormat::UnimarcAuthority,
     QString("100 152 200 210 215 250 400 410 500 510 675 686 801 810 830").split(u' ')},
    {RecordFormat::Marc21Bibliographic,
     QString("010 020 022 035 040 041 043 050 082 084 100 110 111 130 240 245 246 250 260 264 300 336 337 338 490 "
             "500 504 505 520 600 610 650 651 655 700 710 711 773 830 856")
         .split(u' ')},
    {RecordFormat::Marc21Authority,
     QString("010 040 100 110 111 130 150 151 155 400 410 450 451 500 510 550 670").split(u' ')},
};

} // namespace Corvella::Test
