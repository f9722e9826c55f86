#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The Russian 8-bit code page windows-1251, both ways, for the small text files the program
// reads and writes (reference lists, translation file, settings file).
namespace Corvella {

// Bytes of windows-1251 as text; every byte gives one character. The one unassigned byte, 0x98,
// gives U+0098, so that a text holding it encodes back to the same bytes.
QString DecodeWindows1251(QByteArrayView bytes);

// The windows-1251 bytes of the text, or nothing when a character has no byte there.
std::optional<QByteArray> EncodeWindows1251(QStringView text);

} // namespace Corvella
