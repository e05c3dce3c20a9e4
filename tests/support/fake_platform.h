// A platform for unit tests of the core: it records every service call in order, keeps four
// planes behind a map mask, and reads the time of day from a script the test sets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace glasspane::testing {

struct Call {
    enum class Kind { PrintText, TimeOfDay, Exit, SetVideoMode, OutWord, OutByte, InByte, WriteVideo, WorkingMemory };
    Kind kind;
    std::uint32_t a = 0;  // port, mode, code, offset
    std::uint32_t b = 0;  // value, byte count
    friend bool operator==(const Call&, const Call&) = default;
};

class FakePlatform final : public Platform {
public:
    FakePlatform() : memory_(WorkingMemoryBytes + 16, 0xA5) {}

    void printText(const char* text) override {
        std::string piece;
        for (const char* c = text; *c != '$'; ++c) piece += *c;
        console += piece;
        calls.push_back({Call::Kind::PrintText, static_cast<std::uint32_t>(piece.size())});
    }
    TimeOfDay timeOfDay() override {
        calls.push_back({Call::Kind::TimeOfDay});
        return clock ? clock() : TimeOfDay{};
    }
    void exitProgram(std::uint8_t code) override {
        calls.push_back({Call::Kind::Exit, code});
        exitCode = code;
    }
    void setVideoMode(std::uint8_t mode) override {
        calls.push_back({Call::Kind::SetVideoMode, mode});
        mapMask = 0x0F;
        for (auto& plane : planes) plane.fill(0x5A);  // stale contents the system must overwrite
    }
    void outWord(std::uint16_t port, std::uint16_t value) override {
        calls.push_back({Call::Kind::OutWord, port, value});
        if (port == SequencerPort && (value & 0xFF) == 0x02) mapMask = static_cast<std::uint8_t>(value >> 8);
    }
    void outByte(std::uint16_t port, std::uint8_t value) override {
        calls.push_back({Call::Kind::OutByte, port, value});
    }
    std::uint8_t inByte(std::uint16_t port) override {
        calls.push_back({Call::Kind::InByte, port});
        blackAtPoll.push_back(showsBlack());
        return port == KeyboardDataPort ? keyLatch : 0xFF;
    }
    void writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) override {
        calls.push_back({Call::Kind::WriteVideo, offset, static_cast<std::uint32_t>(bytes.size())});
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (unsigned p = 0; p < 4; ++p) {
                if (mapMask & (1u << p)) planes[p].at(offset + i) = bytes[i];
            }
        }
    }
    std::uint8_t* workingMemory() override {
        calls.push_back({Call::Kind::WorkingMemory});
        if (refuseMemory) return nullptr;
        auto address = reinterpret_cast<std::uintptr_t>(memory_.data());
        return memory_.data() + ((16 - address % 16) % 16);
    }

    std::size_t count(Call::Kind kind) const {
        std::size_t n = 0;
        for (const auto& call : calls) n += call.kind == kind;
        return n;
    }
    // Frames presented: each presentation writes the map mask for plane 0 once.
    std::size_t framesPresented() const {
        std::size_t n = 0;
        for (const auto& call : calls) n += call.kind == Call::Kind::OutWord && call.a == SequencerPort && call.b == 0x0102;
        return n;
    }

    // Every line pair shows entries 00h (red/blue) and F0h (green): a black screen.
    bool showsBlack() const {
        for (const auto& plane : planes) {
            for (int offset = 0; offset < 32000; ++offset) {
                if (plane[offset] != ((offset / 80) % 2 == 0 ? 0x00 : 0xF0)) return false;
            }
        }
        return true;
    }

    std::vector<Call> calls;
    std::vector<bool> blackAtPoll;
    std::function<TimeOfDay()> clock;
    std::string console;
    int exitCode = -1;
    bool refuseMemory = false;
    std::uint8_t keyLatch = 0;
    std::uint8_t mapMask = 0;
    std::array<std::array<std::uint8_t, 65536>, 4> planes{};

private:
    std::vector<std::uint8_t> memory_;
};

}  // namespace glasspane::testing
