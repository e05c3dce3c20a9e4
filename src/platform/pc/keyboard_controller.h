// The keyboard controller's data port (60h) as the system polls it. The output buffer holds one
// byte, the last the controller delivered, and a read takes nothing away from it. Bytes from
// the keyboard that arrive before the buffer was read wait in the keyboard's own queue (16
// bytes, as a keyboard buffers them), and the next one moves into the buffer after each read.
// So every byte is the port's value for at least one poll: a press and a release sent back to
// back, between two polls of the system, are both seen, one poll each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glasspane::pc {

class KeyboardController {
public:
    static constexpr std::size_t QueueBytes = 16;

    // A byte from the keyboard.
    void receive(std::uint8_t code) {
        if (read_ && waiting_ == 0) {
            deliver(code);
            return;
        }
        if (waiting_ == QueueBytes) {  // overrun: the oldest waiting byte is lost, never the last
            first_ = (first_ + 1) % QueueBytes;
            --waiting_;
        }
        queue_[(first_ + waiting_) % QueueBytes] = code;
        ++waiting_;
    }

    // A read of port 60h: the byte in the output buffer; the next waiting one takes its place.
    std::uint8_t read() {
        const std::uint8_t value = data_;
        read_ = true;
        if (waiting_ > 0) {
            deliver(queue_[first_]);
            first_ = (first_ + 1) % QueueBytes;
            --waiting_;
        }
        return value;
    }

    // Bytes received and not yet read: the buffer's, until it is read, and those behind it.
    std::size_t unread() const { return waiting_ + (read_ ? 0u : 1u); }

private:
    void deliver(std::uint8_t code) {
        data_ = code;
        read_ = false;
    }

    std::uint8_t data_ = 0x00;
    bool read_ = true;  // the buffer's value at power-on counts as read
    std::array<std::uint8_t, QueueBytes> queue_{};
    std::size_t first_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace glasspane::pc
