#pragma once

#include <cstdint>
#include <string>

namespace zk {

// Key of the language table and the string table: a text with a number.
//
// Keys order by the djb2 hash of the text, then by the number; the text itself is never
// compared, so two texts with the same hash and number are one key. That keeps a lookup to
// integer comparisons, which matters because every message box looks its text up afresh.
struct StringKey {
    StringKey() = default;
    StringKey(std::string text, uint32_t number);

    std::string text;
    uint32_t number = 0;
    uint32_t hash = 5381;
    bool empty = true;

    bool operator<(const StringKey& other) const {
        if (hash != other.hash) {
            return hash < other.hash;
        }
        return number < other.number;
    }
};

// djb2 over the bytes of text, each byte taken as a signed 8-bit value, modulo 2^32.
uint32_t Djb2Hash(const std::string& text);

}  // namespace zk
