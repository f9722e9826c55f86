#pragma once

#include <string>
#include <string_view>

namespace Corvella {

enum class OutputCharset { Windows1251, Utf8 };

// The text (UTF-8) in the output character set. Throws std::invalid_argument for a character
// that windows-1251 cannot hold or for malformed UTF-8.
std::string EncodeText(std::string_view utf8, OutputCharset charset);

// The RUSMARC character-set codes of field 100 $a positions 26 to 29 for the character set.
std::string_view CharsetCodes(OutputCharset charset);

} // namespace Corvella
