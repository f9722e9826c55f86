#pragma once

namespace Corvella {

// The options of the record view as plain values; the window copies its controls into them.
// Sorting by tag is the decoder's option (RecordDecoder::setSortByTag).
struct ViewOptions
{
    // CB_FieldName_Show: fill the Name column and give it a width.
    bool fieldNameShow = true;
    // CB_SGBR_AutoSize: fit the columns after every reset and show, then the name-column rule.
    bool autoSize = true;
    // SE_FieldName_MaxSize: longest field name in characters; 0 or less: no limit.
    int fieldNameMaxSize = 0;
    // SE_FieldName_MaxWidth: Name column width after fitting; 0 or less: the fitted width stays.
    int fieldNameMaxWidth = 100;
    // CB_FieldName_ByFormat: name each record's fields from the list of its format (RUSMARC/UNIMARC
    // authorities, MARC 21 bibliographic or authority); off, the RUSMARC lists name every record.
    bool namesByFormat = true;
    // The interface is English: name fields from the English lists (those of each record's format
    // as namesByFormat says, else the UNIMARC one), a tag they lack from the Russian ones.
    bool englishNames = false;
};

} // namespace Corvella
