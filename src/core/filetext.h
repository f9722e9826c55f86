#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <memory>

namespace Corvella {

// The decoded text of a file. Most decodings hold it as a string. A single-byte decoding that
// makes one unit of every byte and keeps ASCII as it is may hold the bytes and their table
// instead: the same positions and the same units in half the memory, each piece decoded as it
// is read. Copies share the storage; the text never changes.
class FileText
{
public:
    using ByteMap = std::array<char16_t, 256>;

    // Bytes of a text held as bytes, filled before the text takes them.
    class Bytes
    {
    public:
        // Room for capacity bytes, not yet written, on huge pages where the system offers them.
        Bytes(qsizetype capacity, const ByteMap &map);
        ~Bytes();
        Bytes(const Bytes &) = delete;
        Bytes &operator=(const Bytes &) = delete;

        uchar *data() { return m_data; }
        const uchar *data() const { return m_data; }
        qsizetype size() const { return m_size; }
        // The bytes written (at most the capacity).
        void setSize(qsizetype size);
        const ByteMap &map() const { return m_map; }

    private:
        uchar *m_data = nullptr;
        qsizetype m_capacity = 0;
        qsizetype m_size = 0;
        ByteMap m_map;
    };

    FileText() = default;
    FileText(QString text) : m_string(std::move(text)) {}
    explicit FileText(std::shared_ptr<const Bytes> bytes) : m_bytes(std::move(bytes)) {}

    qsizetype size() const { return m_bytes ? m_bytes->size() : m_string.size(); }
    bool isEmpty() const { return size() == 0; }
    // The text when it is held as a string; null when it is held as bytes.
    const QString *string() const { return m_bytes ? nullptr : &m_string; }
    bool heldAsBytes() const { return m_bytes != nullptr; }
    // The bytes of a text held as bytes, one a unit, and their table; null when it is held as a
    // string.
    const uchar *byteData() const { return m_bytes ? m_bytes->data() : nullptr; }
    const ByteMap *byteMap() const { return m_bytes ? &m_bytes->map() : nullptr; }
    // Whether both hold the same storage (copies of one text).
    bool sharesStorageWith(const FileText &other) const;

    char16_t at(qsizetype i) const { return m_bytes ? m_bytes->map()[m_bytes->data()[i]] : m_string[i].unicode(); }
    // Writes the n units from pos to out; pos and n within the text. Safe on any thread.
    void copy(qsizetype pos, qsizetype n, char16_t *out) const;
    // The n units from pos (within the text): a view into the string, or into scratch, which
    // then begins with them decoded.
    QStringView view(qsizetype pos, qsizetype n, QString &scratch) const;
    // Units first to last (1-based, both included; see CopyRange): a view into the string, or
    // into scratch.
    QStringView range(qsizetype first, qsizetype last, QString &scratch) const;
    // The same, except that a text held as bytes gives each byte above 0x7F as the character of
    // that code (Latin-1) rather than its own: positions and ASCII characters are the text's,
    // which is all a reader of the record structure looks at, and no table is read.
    QStringView structureRange(qsizetype first, qsizetype last, QString &scratch) const;
    // The units from pos, at most n of them (all to the end when n < 0), clamped to the text.
    QString mid(qsizetype pos, qsizetype n = -1) const;
    QString toString() const { return mid(0); }
    // The position of the first ASCII character c in [from, to), or -1.
    qsizetype indexOf(char16_t c, qsizetype from, qsizetype to) const;

private:
    QString m_string;
    std::shared_ptr<const Bytes> m_bytes;
};

} // namespace Corvella
