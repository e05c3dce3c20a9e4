#include "platform/dos/dos_platform.h"

#include <cstring>

namespace glasspane {

namespace {
// DOS and the BIOS are 16-bit code: they may leave the upper halves of the 32-bit registers
// alone or not, so every call saves what the compiled code relies on.
void callDos(std::uint16_t ax, std::uint16_t dx) {
    asm volatile("pushal\n\tint $0x21\n\tpopal" : : "a"(ax), "d"(dx) : "cc", "memory");
}
}  // namespace

void DosPlatform::printText(const char* dollarEndedText) {
    callDos(0x0900, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(dollarEndedText)));
}

TimeOfDay DosPlatform::timeOfDay() {
    std::uint16_t ax = 0x2C00;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    asm volatile(
        "pushl %%ebx\n\tpushl %%esi\n\tpushl %%edi\n\tpushl %%ebp\n\t"
        "int $0x21\n\t"
        "popl %%ebp\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebx"
        : "+a"(ax), "=c"(cx), "=d"(dx)
        :
        : "cc", "memory");
    return TimeOfDay{static_cast<std::uint8_t>(cx >> 8), static_cast<std::uint8_t>(cx),
                     static_cast<std::uint8_t>(dx >> 8), static_cast<std::uint8_t>(dx)};
}

void DosPlatform::exitProgram(std::uint8_t code) {
    // The BIOS's keyboard handler kept every key typed while the system ran, Esc among them;
    // left there, DOS would read them at its prompt. The buffer is emptied first: int 16h
    // function 01h clears ZF while a key waits, function 00h takes it.
    asm volatile(
        "pushal\n"
        "1:\n\t"
        "movb $0x01, %%ah\n\tint $0x16\n\tjz 2f\n\t"
        "movb $0x00, %%ah\n\tint $0x16\n\tjmp 1b\n"
        "2:\n\t"
        "popal"
        :
        :
        : "cc", "memory");
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00u | code)) : "memory");
    __builtin_unreachable();
}

void DosPlatform::setVideoMode(std::uint8_t mode) {
    asm volatile("pushal\n\tint $0x10\n\tpopal" : : "a"(std::uint16_t{mode}) : "cc", "memory");
}

void DosPlatform::outWord(std::uint16_t port, std::uint16_t value) {
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

void DosPlatform::outByte(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

std::uint8_t DosPlatform::inByte(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

void DosPlatform::writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    std::memcpy(linear(0xA0000u) + offset, bytes.data(), bytes.size());
}

std::uint8_t* DosPlatform::workingMemory() {
    if (!memoryFits(dosLoadSegment, dosTopOfMemory)) {
        return nullptr;
    }
    return linear(std::uint32_t{dosLoadSegment} * 16u + 0x10000u);
}

std::uint8_t* DosPlatform::linear(std::uint32_t address) {
    std::uint32_t offset = address - std::uint32_t{dosLoadSegment} * 16u;
    asm("" : "+r"(offset));
    return reinterpret_cast<std::uint8_t*>(offset);
}

std::span<const char> commandLine() {
    const auto* text = reinterpret_cast<const char*>(dosProgramSegmentPrefix + 0x81);
    std::size_t length = dosProgramSegmentPrefix[0x80];
    if (length > 126) {
        length = 126;
    }
    return {text, length};
}

bool nextWord(std::span<const char>& line, std::string_view& word) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!line.empty() && blank(line.front())) {
        line = line.subspan(1);
    }
    std::size_t length = 0;
    while (length < line.size() && !blank(line[length])) {
        ++length;
    }
    word = std::string_view(line.data(), length);
    line = line.subspan(length);
    return length != 0;
}

}  // namespace glasspane
