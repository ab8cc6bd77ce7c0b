#pragma once
// A statement file's bytes turned into the text the page's readers parse.
#include <string>
#include <string_view>

namespace bank_lines {

// A statement file's bytes as UTF-8 text. A byte-order mark decides first:
// UTF-16 in either byte order, or UTF-8; the mark is dropped. Without one, an
// OFX file is read in the character set it declares (declared_charset), and
// every other file as UTF-8. A sequence that is no text in its encoding (a
// bad UTF-8 byte, a lone surrogate, an odd last byte, a byte the character set
// leaves undefined) becomes U+FFFD.
std::string statement_text(std::string_view bytes);

// The character set an OFX file declares, as the name of a converter: in an
// OFX 1 header, CHARSET (such as 1252 or 8859-1) unless ENCODING says UTF-8;
// in an XML file (OFX 2), the encoding of its XML declaration. Empty when the
// bytes are no OFX or XML file, or declare no set (NONE), UTF-8, ASCII, or a
// set that is unknown or doesn't keep ASCII as it is: such a file is UTF-8.
std::string declared_charset(std::string_view bytes);

}  // namespace bank_lines
