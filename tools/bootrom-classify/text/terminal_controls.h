// removeTerminalControls turns one line of a capture recorded from a terminal (as `script`
// or a terminal program's log writes it) into the text the terminal showed: escape
// sequences go, backspaces erase what they erased on the screen.
//
//   for (std::string line; nextPhysicalLine(line);) {
//     removeTerminalControls(line);  // carriage returns stay: split at them afterwards
//     ...
//   }
//
// It works in place on one physical line (the text between two line feeds) and only
// ever removes bytes. What goes:
// - CSI: ESC [ (or the 8-bit CSI byte 0x9B where it is not part of a UTF-8 character),
//   parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E.
//   Colours, cursor moves, erase line. A control byte inside it (carriage return,
//   backspace) acts as on the terminal and the sequence goes on; DEL inside it goes; any
//   other byte ends it and stays. A CSI still open at the end of the line goes.
// - Control strings: OSC (ESC ], window titles), DCS (ESC P), SOS (ESC X), PM (ESC ^) and
//   APC (ESC _), each up to BEL or ESC \ inclusive; one never ended goes to the end of
//   the line. An ESC inside one ends it and starts a sequence of its own.
// - Two-byte escapes: ESC and one byte 0x30-0x7E (ESC 7, ESC 8, ESC =, ESC M, ESC c ...).
// - Escapes with intermediates: ESC, bytes 0x20-0x2F, a final byte 0x30-0x7E (charset
//   selections such as ESC ( B).
// - Backspace (0x08): erases the character before it, all bytes of a well-formed UTF-8
//   character (a single byte otherwise). At the start of the line and right after a
//   carriage return (the cursor is in the first column) it erases nothing and goes; it
//   never erases a carriage return. It erases rather than only moving the cursor, so the
//   echo of a corrected typing error ("x BS SP BS") leaves nothing behind.
// What stays: every other byte, carriage returns and other controls included, and an ESC
// that starts no sequence (at the end of the line, before a control byte or a byte of
// 0x7F and above, or before intermediates that no final byte follows).
//
// A line without ESC, BS or 0x9B costs one word-at-a-time scan and is left untouched.
#pragma once

#include <string>

namespace bootrom_classify {

void removeTerminalControls(std::string& line);

// The same for every line of `text` (lines end at line feeds, which stay): for a batch of
// whole lines, before anything looks at them. Text without ESC, BS or 0x9B costs one scan.
void removeTerminalControlsFromLines(std::string& text);

}  // namespace bootrom_classify
