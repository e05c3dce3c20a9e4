// What the compiler expects of a C++ runtime, for a freestanding DOS program: the memory
// routines (with 32-bit addressing, so that they reach past the 64 KiB segment) and the
// pure-virtual trap. No heap, no exceptions, no static constructors.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size) {
    void* d = destination;
    const void* s = source;
    std::size_t words = size / 4;
    std::size_t rest = size % 4;
    asm volatile("addr32 rep movsl\n\tmovl %3, %%ecx\n\taddr32 rep movsb"
                 : "+D"(d), "+S"(s), "+c"(words)
                 : "r"(rest)
                 : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
    auto* d = static_cast<std::uint8_t*>(destination);
    const auto* s = static_cast<const std::uint8_t*>(source);
    if (d <= s || d >= s + size) {
        return memcpy(destination, source, size);
    }
    while (size != 0) {
        --size;
        d[size] = s[size];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t size) {
    void* d = destination;
    std::uint32_t pattern = static_cast<std::uint8_t>(value) * 0x01010101u;
    std::size_t words = size / 4;
    std::size_t rest = size % 4;
    asm volatile("addr32 rep stosl\n\tmovl %3, %%ecx\n\taddr32 rep stosb"
                 : "+D"(d), "+c"(words), "+a"(pattern)
                 : "r"(rest)
                 : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) {
    const auto* l = static_cast<const std::uint8_t*>(left);
    const auto* r = static_cast<const std::uint8_t*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (l[i] != r[i]) {
            return l[i] < r[i] ? -1 : 1;
        }
    }
    return 0;
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// A pure virtual call cannot happen in this program; if it ever did, end with code 255.
void __cxa_pure_virtual() {
    asm volatile("int $0x21" : : "a"(std::uint16_t{0x4CFF}));
    __builtin_unreachable();
}

}  // extern "C"
