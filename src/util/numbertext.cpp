#include "util/numbertext.h"

#include "util/lumiskerror.h"

namespace lumisk {

std::optional<std::int32_t> TryStrToInt(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n) return std::nullopt;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Hexadecimal may spell the full 32-bit pattern ($FFFFFFFF is -1).
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
    }
    if (base == 16) {
        auto bits = static_cast<std::uint32_t>(value);
        auto result = static_cast<std::int32_t>(bits);
        return negative ? static_cast<std::int32_t>(0u - bits) : result;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    if (value > 0x7FFFFFFFLL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t StrToIntDef(const std::string& text, std::int32_t def) {
    return TryStrToInt(text).value_or(def);
}

std::int32_t StrToInt(const std::string& text) {
    if (auto v = TryStrToInt(text)) return *v;
    throw EConvertError(text);
}

} // namespace lumisk
