#pragma once

#include "core/fieldnamedictionary.h"
#include "core/recordformat.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The RUSMARC reference lists: the field groups, the fields of the group last clicked and the
// field-name dictionary, read from "rm_groups.txt" and "rm_fields_<code>.txt" in the data folder.
namespace Corvella {

// The group list's lines before "rm_groups.txt" is read.
QStringList DefaultReferenceGroups();

// The code of a reference line as written: the text before its first "=" (blanks kept), or
// empty when the line has no "=".
QStringView ReferenceLineCode(QStringView line);

// The folder of folders (searched in their order) in which an entry named fileName exists (a
// file, a folder, a link, even a dangling one: what is there is read, or reported, as it is);
// the first folder when none holds one, empty when there is no folder. A folder without a
// trailing separator gets "/".
QString FirstFolderHolding(const QStringList &folders, QStringView fileName);

// The file of the field list of records of one format: "unimarc_authority_fields.txt",
// "marc21_bibliographic_fields.txt" or "marc21_authority_fields.txt"; empty for UNIMARC
// bibliographic and unknown records, which the RUSMARC lists name.
QString FormatFieldListFile(RecordFormat format);
// The file of the English field list of records of one format, in the data folders' "en"
// folder: "en/unimarc_bibliographic_fields.txt" for UNIMARC bibliographic and unknown records
// (whose Russian names the RUSMARC lists give), else "en/" and FormatFieldListFile.
QString EnglishFieldListFile(RecordFormat format);

class ReferenceLists
{
public:
    // dataFolder is the folder of the reference files; a missing trailing separator is added.
    explicit ReferenceLists(const QString &dataFolder = QString());

    // The first data folder.
    const QString &dataFolder() const { return m_dataFolder; }
    void setDataFolder(const QString &dataFolder);
    // Several data folders: each file is read from the first of them that holds it
    // (FirstFolderHolding).
    void setDataFolders(const QStringList &dataFolders);
    // Full path of a file of the data folders.
    QString dataFile(QStringView fileName) const;

    // Replaces list's lines by those of "rm_groups.txt" and returns their number; 0, with the
    // list untouched, when there is no list or no such file (a FIFO, a device or a socket of
    // that name counts as none and is never opened). Throws Corvella::Error when the file
    // exists but cannot be read.
    qsizetype LoadGroups(QStringList *list) const;
    // Empties list, then fills it with the lines of "rm_fields_<trimmed code>.txt" and returns
    // their number; 0 when there is no list, the trimmed code is empty or the file is missing
    // (or is a FIFO, a device or a socket).
    // Throws Corvella::Error when the file exists but cannot be read.
    qsizetype LoadGroupFields(QStringView code, QStringList *list) const;

    // Reads the group list (the defaults stay when its file is missing) and joins the field
    // lists of all groups, in group order, into the dictionary; leaves the field list empty and
    // no group selected; indexes the dictionary. Then reads the field list of each other format
    // (FormatFieldListFile; a missing file leaves that list empty) and the English list of each
    // format (EnglishFieldListFile, the same). Returns the number of dictionary lines.
    qsizetype LoadReferenceLists();
    // A click on the group list: shows the field list of the selected group, read anew.
    void RM_List_GClick();

    // RM_List_G: the group lines, shown as they are; the ten defaults until the file is read.
    const QStringList &groups() const { return m_groups; }
    // RM_List_F: the field lines of the group clicked last.
    const QStringList &fields() const { return m_fields; }
    // RM_List_F_Buf: the field-name dictionary, all groups' field lines in group order.
    const QStringList &dictionary() const { return m_dictionary.lines(); }
    // The same lines, indexed for naming fields.
    const FieldNameDictionary &fieldNames() const { return m_dictionary; }
    // The field names of records of format: the format's own list as read at start (empty
    // until then, or when its file is missing), or fieldNames() for the formats the RUSMARC
    // lists name.
    const FieldNameDictionary &fieldNames(RecordFormat format) const;
    // The English field names of records of format as read at start; empty until then, or when
    // its file is missing.
    const FieldNameDictionary &englishFieldNames(RecordFormat format) const
    {
        return m_englishDictionaries[std::size_t(format)];
    }

    // The selected line of the group list (0-based), or -1 when none is.
    int selectedGroup() const { return m_selectedGroup; }
    // Selects a line; an index outside the list selects none.
    void setSelectedGroup(int index);

private:
    // The trimmed code of a group line, empty when the line has no "=".
    static QString groupCode(QStringView line);

    QString m_dataFolder;
    QStringList m_dataFolders;
    QStringList m_groups;
    QStringList m_fields;
    FieldNameDictionary m_dictionary;
    std::array<FieldNameDictionary, int(RecordFormat::Unknown) + 1> m_formatDictionaries;
    std::array<FieldNameDictionary, int(RecordFormat::Unknown) + 1> m_englishDictionaries;
    int m_selectedGroup = -1;
};

} // namespace Corvella
