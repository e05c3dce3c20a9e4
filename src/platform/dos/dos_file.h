// A whole file read through DOS's own file functions (int 21h): open 3Dh, device information
// 4400h, seek 42h for the size, read 3Fh, close 3Eh. And text of any bytes to standard output.
#pragma once

#include <cstdint>
#include <span>

namespace glasspane {

enum class FileFault : std::uint8_t {
    None,       // the file was read whole
    NotOpened,  // DOS refused to open it; dosError says why
    Device,     // the name is a device (NUL, CON, a printer), not a file
    Size,       // a file of `size` bytes, not the size wanted
    NotRead,    // a seek or read failed; dosError says why
};

struct FileReading {
    FileFault fault = FileFault::None;
    std::uint16_t dosError = 0;  // DOS's error code, for NotOpened and NotRead
    std::uint32_t size = 0;      // the file's size in bytes, for Size
};

// Reads the file `path` (ASCIIZ) into `into`, which it must fill exactly. A device, whose reads
// could wait for a key or never end, and a file of any other size are refused before a byte is
// read. Both `path` and `into` lie in the program segment, where DOS's 16-bit offsets reach.
// `into` may be partly written when the read fails.
FileReading readWholeFile(const char* path, std::span<std::uint8_t> into);

// What DOS says an error code of its file functions means, as a short phrase ("file not found"),
// or nullptr for a code without one.
const char* dosErrorText(std::uint16_t code);

// int 21h 40h on standard output: unlike function 09h, any byte may be written, "$" included.
void writeStandardOutput(std::span<const char> text);

}  // namespace glasspane
