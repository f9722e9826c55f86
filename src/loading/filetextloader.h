#pragma once

#include "charsetoptions.h"
#include "textbuffer.h"
#include "textdecoding.h"

#include "core/fieldtable.h"
#include "core/host.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Corvella {

class FileBytes;

inline constexpr char16_t MessageUnknownFormat[] = u"Ошибка: Неизвестный формат !";
inline constexpr char16_t MessageNoField100a[] = u"Ошибка: Поле <100> Подполе $a - не найдены !";

// The list entry that the character-set codes of the data of field 100 $a choose: the codes at
// positions 27-28 and 29-30; "99" beats "79", which beats "50", which beats "89"; with no
// known code (or data too short to hold them) the entry is 1, UTF-8.
int CharSetEntryForCodes(QStringView subfieldData);

// Loads a file into the text buffer in the character set that the options choose, detecting it
// from the first record's field 100 when the options say so.
class FileTextLoader
{
public:
    FileTextLoader(TextBuffer &buffer, CharsetOptions &options, RecordDecoder &decoder,
                   MessageSink &messages, BusyIndicator &busy, EventPump &events);

    // Empties the buffer and, when something exists at path, stores the file's text in it
    // while the busy state is on. Throws Error naming the path and the reason when the file
    // cannot be read or its text would not fit in the buffer; the buffer then stays empty.
    // Pending events run between the chunks of a single-byte decoding.
    void LoadFileText(const QString &path);

private:
    void detectCharSet(QByteArrayView bytes);
    // The list entry the detection over these bytes will leave chosen, found without its
    // messages or its tables.
    int charSetIndexAfterDetection(QByteArrayView bytes) const;
    void store(FileBytes &file, const TextDecoding &decoding, const QString &path);

    TextBuffer &m_buffer;
    CharsetOptions &m_options;
    RecordDecoder &m_decoder;
    MessageSink &m_messages;
    BusyIndicator &m_busy;
    EventPump &m_events;
    // The first record decoded by the last detection: the field table's cells point into it.
    QString m_firstRecord;
};

} // namespace Corvella
