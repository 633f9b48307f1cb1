// The program's file version as an ELF note, the Linux counterpart of the
// Windows version resource; the Linux platform reads it back from the running
// executable. Name "Quenvarix", type 0x5156, and a descriptor of two 32-bit
// little-endian words: major << 16 | minor, then build << 16 | revision.
// The section is allocated, so the note also lands in the PT_NOTE segment,
// and retained ("R"), so that --gc-sections cannot drop it.
#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the version note's words are written in the target's order");

#define QV_NOTE_TEXT(x) #x
#define QV_NOTE_NUMBER(x) QV_NOTE_TEXT(x)

asm(".pushsection \".note.quenvarix.version\", \"aR\", @note\n"
    ".balign 4\n"
    ".4byte 10\n"      // name size, terminator included
    ".4byte 8\n"       // descriptor size
    ".4byte 0x5156\n"  // note type
    ".asciz \"Quenvarix\"\n"
    ".balign 4\n"
    ".4byte (" QV_NOTE_NUMBER(QV_VERSION_MAJOR) " << 16) | " QV_NOTE_NUMBER(
        QV_VERSION_MINOR) "\n"
    ".4byte (" QV_NOTE_NUMBER(QV_VERSION_BUILD) " << 16) | " QV_NOTE_NUMBER(
        QV_VERSION_REVISION) "\n"
    ".popsection\n");
