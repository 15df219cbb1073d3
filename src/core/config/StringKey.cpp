#include "core/config/StringKey.h"

#include <utility>

namespace zk {

uint32_t Djb2Hash(const std::string& text) {
    uint32_t hash = 5381;
    for (const char c : text) {
        // Bytes of 0x80 and above count as negative, as they do with a signed char.
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        hash = hash * 33u + value;
    }
    return hash;
}

StringKey::StringKey(std::string text_, uint32_t number_)
    : text(std::move(text_)), number(number_), hash(Djb2Hash(text)), empty(text.empty()) {}

}  // namespace zk
