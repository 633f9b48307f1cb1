/*
 * Turns dialog layout tables into the text of a resource script. WriteResourceScript starts one
 * string with the icon, and WriteDialog then appends each dialog's template and, if there is any,
 * its initialisation data. Captions, control texts and data bytes go through literal helpers that
 * escape them. Each resource has its own LANGUAGE line in front, so the order of the dialogs does
 * not affect their language.
 */
#include "ui/resources/resource_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ui/framework/text_encoding.h"

namespace qv {

namespace {

using ui::ControlLayout;
using ui::DialogLayout;

// The digits are a minimum, filled with zeros: 5 with four digits gives 0x0005, while a longer
// value is not cut.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// L"..." with every character outside printable ASCII as a four-digit
// UTF-16 escape; quotes doubled, backslashes escaped.
std::string WideLiteral(const char* utf8) {
  std::string out = "L\"";
  // The loop sees UTF-16 units, so a character beyond U+FFFF becomes two escapes, one for each
  // surrogate.
  for (const char16_t unit : ui::Utf8ToUtf16(utf8)) {
    if (unit == u'"') {
      out += "\"\"";
    } else if (unit == u'\\') {
      out += "\\\\";
    } else if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char escape[8];
      // A 16-bit unit never needs more than four digits, so the escape and its terminator fit the
      // buffer. A tab becomes \x0009.
      std::snprintf(escape, sizeof escape, "\\x%04x", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out + "\"";
}

// "..." holding `bytes` as two-digit escapes.
std::string ByteLiteral(const std::string& bytes) {
  std::string out = "\"";
  // Printable bytes are escaped as well, so quotes and backslashes need no case of their own: A
  // becomes \x41.
  for (const char byte : bytes) {
    char escape[8];
    // Without the cast, a byte from 0x80 up could be sign-extended, 0x82 for example to
    // 0xFFFFFF82.
    std::snprintf(escape, sizeof escape, "\\x%02x",
                  static_cast<unsigned char>(byte));
    out += escape;
  }
  return out + "\"";
}

std::string LanguageLine(unsigned short language) {
  // The low ten bits hold the primary language and the rest the sublanguage: 0x0411 splits into
  // 0x11 and 0x01.
  return "LANGUAGE " + Hex(language & 0x3FF, 2) + ", " +
         Hex(language >> 10, 2) + "\n";
}

void WriteDialog(const DialogLayout& dialog, std::string* out) {
  *out += LanguageLine(dialog.language);
  *out += std::to_string(dialog.id) + " DIALOGEX " + std::to_string(dialog.x) +
          ", " + std::to_string(dialog.y) + ", " + std::to_string(dialog.width) +
          ", " + std::to_string(dialog.height) + "\n";
  *out += "STYLE " + Hex(dialog.style, 8) + "\n";
  *out += "EXSTYLE " + Hex(dialog.exStyle, 8) + "\n";
  *out += "CAPTION " + WideLiteral(dialog.caption) + "\n";
  *out += "FONT " + std::to_string(dialog.pointSize) + ", " +
          WideLiteral(dialog.fontName) + ", " +
          std::to_string(dialog.fontWeight) + ", " +
          std::to_string(dialog.italic ? 1 : 0) + ", " +
          std::to_string(dialog.charset) + "\n";
  *out += "BEGIN\n";
  // The order of the controls here becomes their order in the template, which Windows follows for
  // the tab order.
  for (const ControlLayout& control : dialog.controls) {
    *out += "  CONTROL " + WideLiteral(control.text) + ", " +
            std::to_string(control.id) + ", " +
            Hex(static_cast<unsigned>(control.controlClass), 4) + ", " +
            Hex(control.style, 8) + ", " + std::to_string(control.x) + ", " +
            std::to_string(control.y) + ", " + std::to_string(control.width) +
            ", " + std::to_string(control.height) + ", " +
            Hex(control.exStyle, 8) + "\n";
  }
  *out += "END\n\n";

  // The data goes out under the dialog's own id and language, which ties the two resources
  // together.
  const std::vector<std::uint8_t> data = ui::DialogInitDataOf(dialog);
  if (data.empty()) return;
  // The bytes exactly as the framework reads them: entries of control id,
  // message and length with their code-page-932 text, then a zero.
  *out += LanguageLine(dialog.language);
  *out += std::to_string(dialog.id) + " DLGINIT\nBEGIN\n";
  constexpr std::size_t kBytesPerLine = 16;
  for (std::size_t at = 0; at < data.size(); at += kBytesPerLine) {
    // Only the last line lacks the comma: 20 bytes make a line of 16 with one and a line of 4
    // without.
    const std::size_t end = std::min(at + kBytesPerLine, data.size());
    *out += "  " + ByteLiteral(std::string(data.begin() + at, data.begin() + end)) +
            (end < data.size() ? ",\n" : "\n");
  }
  *out += "END\n\n";
}

}  // namespace

std::string WriteResourceScript(std::span<const DialogLayout* const> layouts,
                                int iconId, const std::string& iconPath,
                                unsigned short iconLanguage) {
  std::string out =
      "// Written at build time from the program's dialog layouts.\n\n";
  out += LanguageLine(iconLanguage);
  // The path is copied between the quotes as given, so it must hold nothing that a script would
  // read as an escape or a closing quote.
  out += std::to_string(iconId) + " ICON \"" + iconPath + "\"\n\n";
  // The pointers are followed unchecked and must not be null. With no layouts, the script holds
  // the icon alone.
  for (const DialogLayout* dialog : layouts) WriteDialog(*dialog, &out);
  return out;
}

}  // namespace qv
