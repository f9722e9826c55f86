#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvella {

// How a written record departs from a well-formed one.
enum class RecordDefect {
    None,
    MissingEntry,    // the directory lacks its last entry: one field more than entries
    ExtraTerminator, // a field terminator inside the last field: one field more than entries
};

// Builds one ISO 2709 record from fields whose texts are already in the output character set,
// so that every length and starting position counts bytes of the output. The builder keeps its
// buffers between records.
class RecordBuilder
{
public:
    static constexpr char RecordTerminator = 0x1D;
    static constexpr char FieldTerminator = 0x1E;
    static constexpr char SubfieldDelimiter = 0x1F;

    // Starts a new record; hierarchicalLevel goes to leader position 8 (' ', '0', '1' or '2').
    void clear(char hierarchicalLevel);

    void addControlField(std::string_view tag, std::string_view value);
    // A data field is opened with its indicators, filled with subfields, then closed.
    void beginDataField(std::string_view tag, char indicator1, char indicator2);
    void addSubfield(char code, std::string_view data);
    // Appends to the data of the subfield added last.
    void append(std::string_view text);
    void endField();

    // Inserts a whole field (indicators and subfields, without its terminator) before the field
    // with the given index, moving the fields after it.
    void insertField(std::size_t index, std::string_view tag, std::string_view body);

    std::size_t fieldCount() const { return m_entries.size(); }
    // The size the record will have when written without a defect.
    std::size_t recordSize() const;

    // Appends the record (leader, directory, data, record terminator) to out.
    void writeTo(std::string &out, RecordDefect defect = RecordDefect::None) const;

private:
    struct Entry
    {
        char tag[3];
        std::uint32_t start;
        std::uint32_t length;
    };

    void openField(std::string_view tag);

    char m_level = ' ';
    std::string m_data;
    std::vector<Entry> m_entries;
    bool m_open = false;
};

} // namespace Corvella
