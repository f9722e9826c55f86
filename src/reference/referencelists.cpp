/*
 * Finds the reference files in one or more data folders and turns them into field-name
 * dictionaries. LoadReferenceLists drives the reading: the group list gives the codes, each code
 * names a field file, and the joined lines become the main dictionary, followed by the per-format
 * and English lists. Folders must be set before loading, since setting them reads nothing and
 * leaves lists already loaded as they are. The field list doubles as a scratch buffer during
 * loading and afterwards holds the lines of the clicked group.
 */
#include "referencelists.h"

#include "textlines.h"

#include "core/text.h"

#include <QFileInfo>


namespace Corvella {

QStringList DefaultReferenceGroups()
{
    return {
        QStringLiteral("00=Блок идентификации"),
        QStringLiteral("01=Блок кодированной информации"),
        QStringLiteral("02=Блок описательной информации"),
        QStringLiteral("03=Блок примечаний"),
        QStringLiteral("04=Блок связи записей"),
        QStringLiteral("05=Блок взаимосвязанных заглавий"),
        QStringLiteral("06=Блок анализа содержания и библиографической истории"),
        QStringLiteral("07=Блок ответственности"),
        QStringLiteral("08=Блок международного использования"),
        QStringLiteral("09=Блок локального использования"),
    };
}

// The result is a view into line, so it must not outlive that text. For "a=b=c" it is "a".
QStringView ReferenceLineCode(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView() : line.first(eq);
}

QString FormatFieldListFile(RecordFormat format)
{
    switch (format) {
    case RecordFormat::UnimarcAuthority:
        return QStringLiteral("unimarc_authority_fields.txt");
    case RecordFormat::Marc21Bibliographic:
        return QStringLiteral("marc21_bibliographic_fields.txt");
    case RecordFormat::Marc21Authority:
        return QStringLiteral("marc21_authority_fields.txt");
    // The empty name is also a signal: fieldNames() and LoadReferenceLists() take it to mean that
    // the main dictionary serves this format.
    case RecordFormat::UnimarcBibliographic:
    case RecordFormat::Unknown:
        break;
    }
    return {};
}

QString EnglishFieldListFile(RecordFormat format)
{
    const QString own = FormatFieldListFile(format);
    return QStringLiteral("en/") + (own.isEmpty() ? QStringLiteral("unimarc_bibliographic_fields.txt") : own);
}

ReferenceLists::ReferenceLists(const QString &dataFolder) : m_groups(DefaultReferenceGroups())
{
    setDataFolder(dataFolder);
}

namespace {

QString withSeparator(QString folder)
{
    // An empty folder stays empty, because adding "/" would turn a path relative to the current
    // directory into one at the root.
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

} // namespace

QString FirstFolderHolding(const QStringList &folders, QStringView fileName)
{
    for (const QString &folder : folders) {
        const QFileInfo entry(withSeparator(folder) + fileName.toString());
        // exists() follows links and is false for a dangling one, hence the second test.
        if (entry.exists() || entry.isSymLink())
            return withSeparator(folder);
    }
    return folders.isEmpty() ? QString() : withSeparator(folders.front());
}

void ReferenceLists::setDataFolder(const QString &dataFolder)
{
    setDataFolders({dataFolder});
}

void ReferenceLists::setDataFolders(const QStringList &dataFolders)
{
    m_dataFolders.clear();
    for (const QString &folder : dataFolders)
        m_dataFolders.append(withSeparator(folder));
    m_dataFolder = m_dataFolders.isEmpty() ? QString() : m_dataFolders.front();
}

QString ReferenceLists::dataFile(QStringView fileName) const
{
    // One folder is taken as it is, whatever it holds.
    if (m_dataFolders.size() <= 1)
        return m_dataFolder + fileName.toString();
    // The search runs anew for each file, so two files may come from different folders.
    return FirstFolderHolding(m_dataFolders, fileName) + fileName.toString();
}

qsizetype ReferenceLists::LoadGroups(QStringList *list) const
{
    if (!list)
        return 0;
    // A folder of that name fails with a reason; a FIFO or a device counts as missing.
    std::optional<QStringList> lines = ReadListFileLines(dataFile(u"rm_groups.txt"));
    // Returning before the assignment is what keeps the default groups. A file that exists but is
    // empty does replace them, and also returns 0.
    if (!lines)
        return 0;
    *list = std::move(*lines);
    return list->size();
}

qsizetype ReferenceLists::LoadGroupFields(QStringView code, QStringList *list) const
{
    if (!list)
        return 0;
    // Cleared before code is read, so code must not be a view into this list's own strings.
    list->clear();
    const QStringView trimmed = Trim(code);
    if (trimmed.isEmpty())
        return 0;
    std::optional<QStringList> lines = ReadListFileLines(dataFile(QStringLiteral("rm_fields_%1.txt").arg(trimmed)));
    if (!lines)
        return 0;
    *list = std::move(*lines);
    return list->size();
}

qsizetype ReferenceLists::LoadReferenceLists()
{
    m_fields.clear();
    m_dictionary = {};
    QStringList lines;
    try {
        LoadGroups(&m_groups);
        for (const QString &line : std::as_const(m_groups)) {
            const QString code = groupCode(line);
            if (code.isEmpty())
                continue;
            LoadGroupFields(code, &m_fields);
            // Groups are joined in list order; a code that occurs twice adds its lines twice.
            lines += m_fields;
        }
    } catch (...) {
        // The groups read before the unreadable file stay in the dictionary.
        m_dictionary = FieldNameDictionary(std::move(lines));
        // Rethrowing skips the steps below, so the selection and the format and English lists keep
        // their earlier values.
        throw;
    }
    m_dictionary = FieldNameDictionary(std::move(lines));
    m_fields.clear();
    m_selectedGroup = -1;
    m_formatDictionaries = {};
    m_englishDictionaries = {};
    // The index is cast to RecordFormat, so the enumerators must run from 0 without gaps and
    // Unknown must stay the last.
    for (std::size_t i = 0; i < m_formatDictionaries.size(); ++i) {
        const QString file = FormatFieldListFile(RecordFormat(i));
        if (!file.isEmpty()) {
            if (std::optional<QStringList> lines = ReadListFileLines(dataFile(file)))
                m_formatDictionaries[i] = FieldNameDictionary(std::move(*lines));
        }
        if (std::optional<QStringList> lines = ReadListFileLines(dataFile(EnglishFieldListFile(RecordFormat(i)))))
            m_englishDictionaries[i] = FieldNameDictionary(std::move(*lines));
    }
    return m_dictionary.lines().size();
}

const FieldNameDictionary &ReferenceLists::fieldNames(RecordFormat format) const
{
    // The test is on the file name, not on what was loaded: a format whose own file is missing
    // gets its empty list, not the main dictionary.
    if (FormatFieldListFile(format).isEmpty())
        return m_dictionary;
    return m_formatDictionaries[std::size_t(format)];
}

void ReferenceLists::RM_List_GClick()
{
    m_fields.clear();
    // Checked again here because the group list can be replaced after the selection was made.
    if (m_selectedGroup < 0 || m_selectedGroup >= m_groups.size())
        return;
    const QString code = groupCode(m_groups.at(m_selectedGroup));
    if (!code.isEmpty())
        LoadGroupFields(code, &m_fields);
}

void ReferenceLists::setSelectedGroup(int index)
{
    // With ten groups, 9 is kept and 10 becomes -1. The field list is unchanged until
    // RM_List_GClick() runs.
    m_selectedGroup = (index >= 0 && index < m_groups.size()) ? index : -1;
}

QString ReferenceLists::groupCode(QStringView line)
{
    return Trim(ReferenceLineCode(line)).toString();
}

} // namespace Corvella
