// Clean-up of the serial number texts that storage drivers deliver.
//
// Serial numbers arrive as plain text, as text whose characters are exchanged
// in pairs, or as hexadecimal digits that encode the characters, again
// pair-exchanged. NormalizeSerial undoes the hexadecimal shape whenever it
// recognises it, but the merely pair-exchanged shape only for serials that
// start with "W -D" after their leading spaces; every other serial is kept
// as delivered, less its leading and trailing spaces.
//
// A space is 0x20 only. Every text is NUL-terminated; `length` is its length
// as measured before the call. Helpers that pair characters read the
// terminator as the second digit of an odd last pair, and may move it forward
// by one place, so no function touches anything beyond text[length].
#pragma once

namespace qv {

// Rewrites `serial` in place into the text shown in the drive list.
void NormalizeSerial(char* serial, int length);

// The value of one hexadecimal digit after toupper: '1'-'9' give 1-9, 'A'-'F'
// give 10-15, and every other character ('0' and NUL included) gives 0.
int HexDigitValue(char c);

// True when length > 0 and each of the `length` characters is an ASCII
// hexadecimal digit.
bool IsAllHexDigits(const char* text, int length);

// True when length > 0 and every pair of digits (for an odd length the last
// one ends with the terminator) encodes 0 or a byte from 0x20 to 0x7E.
bool HexPairsArePrintable(const char* text, int length);

// True for at least 5 hexadecimal digits whose pairs are printable and that
// begin or end with "2020" (two encoded spaces), or that number 25 or more.
bool IsHexEncodedSerial(const char* text, int length);

// Decodes the (length + 1) / 2 digit pairs onto the front of `text`,
// terminates the result and returns its length (0 for length <= 0).
int DecodeHexInPlace(char* text, int length);

// Exchanges the characters of (r + 1) / 2 pairs after the leading spaces,
// where r is `length` less those spaces; for an odd r the last exchange pulls
// the terminator forward, dropping the last character.
void SwapBytePairs(char* text, int length);

}  // namespace qv
