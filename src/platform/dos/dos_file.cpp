#include "platform/dos/dos_file.h"

namespace glasspane {

namespace {

struct DosReply {
    bool failed;  // the carry flag: AX then holds DOS's error code
    std::uint16_t ax;
    std::uint16_t dx;
};

// int 21h with AX, BX, CX and DX in, AX and DX and the carry out. Every register DOS may change
// is an operand or saved, the upper halves included.
DosReply fileCall(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
    bool carry = false;
    asm volatile(
        "pushl %%esi\n\tpushl %%edi\n\tpushl %%ebp\n\t"
        "int $0x21\n\t"
        "popl %%ebp\n\tpopl %%edi\n\tpopl %%esi"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry)
        :
        : "memory");
    return DosReply{carry, ax, dx};
}

std::uint16_t offsetOf(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

constexpr std::uint16_t OpenForReading = 0x3D00;
constexpr std::uint16_t Close = 0x3E00;
constexpr std::uint16_t Read = 0x3F00;
constexpr std::uint16_t Write = 0x4000;
constexpr std::uint16_t SeekFromStart = 0x4200;
constexpr std::uint16_t SeekFromEnd = 0x4202;
constexpr std::uint16_t DeviceInformation = 0x4400;
constexpr std::uint16_t IsDevice = 0x0080;  // in the device information word
constexpr std::uint16_t StandardOutput = 1;

// The reading of an open file; the caller closes it.
FileReading readOpenFile(std::uint16_t handle, std::span<std::uint8_t> into) {
    const DosReply information = fileCall(DeviceInformation, handle, 0, 0);
    if (information.failed) {
        return FileReading{FileFault::NotRead, information.ax, 0};
    }
    if ((information.dx & IsDevice) != 0) {
        return FileReading{FileFault::Device, 0, 0};
    }
    const DosReply end = fileCall(SeekFromEnd, handle, 0, 0);
    if (end.failed) {
        return FileReading{FileFault::NotRead, end.ax, 0};
    }
    const std::uint32_t size = std::uint32_t{end.dx} << 16 | end.ax;
    if (size != into.size()) {
        return FileReading{FileFault::Size, 0, size};
    }
    const DosReply start = fileCall(SeekFromStart, handle, 0, 0);
    if (start.failed) {
        return FileReading{FileFault::NotRead, start.ax, 0};
    }
    std::uint32_t got = 0;
    while (got < into.size()) {
        const std::uint32_t left = static_cast<std::uint32_t>(into.size()) - got;
        const auto count = static_cast<std::uint16_t>(left < 0xFFFFu ? left : 0xFFFFu);
        const DosReply read = fileCall(Read, handle, count, offsetOf(into.data() + got));
        if (read.failed) {
            return FileReading{FileFault::NotRead, read.ax, 0};
        }
        if (read.ax == 0) {
            break;
        }
        got += read.ax;
    }
    // The size was measured a moment ago; a file that still comes up short was cut meanwhile.
    if (got != into.size()) {
        return FileReading{FileFault::Size, 0, got};
    }
    return FileReading{};
}

}  // namespace

FileReading readWholeFile(const char* path, std::span<std::uint8_t> into) {
    const DosReply open = fileCall(OpenForReading, 0, 0, offsetOf(path));
    if (open.failed) {
        return FileReading{FileFault::NotOpened, open.ax, 0};
    }
    const FileReading reading = readOpenFile(open.ax, into);
    fileCall(Close, open.ax, 0, 0);
    return reading;
}

const char* dosErrorText(std::uint16_t code) {
    switch (code) {
    case 0x02: return "file not found";
    case 0x03: return "path not found";
    case 0x04: return "too many open files";
    case 0x05: return "access denied";
    case 0x06: return "invalid handle";
    case 0x0C: return "invalid access";
    case 0x0F: return "invalid drive";
    case 0x15: return "drive not ready";
    case 0x1E: return "read fault";
    case 0x20: return "sharing violation";
    default: return nullptr;
    }
}

void writeStandardOutput(std::span<const char> text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const DosReply written = fileCall(Write, StandardOutput,
                                          static_cast<std::uint16_t>(text.size() - done),
                                          offsetOf(text.data() + done));
        // A failed or full output (a full disk under redirection) takes no more.
        if (written.failed || written.ax == 0) {
            return;
        }
        done += written.ax;
    }
}

}  // namespace glasspane
