/*
 * Finds out how a calendar file's bytes are encoded and gives a view of its text. A UTF-8 mark is
 * cut off, UTF-16 is decoded unit by unit into storage, and other bytes pass through unchecked.
 * The view points into either bytes or storage, so both must outlive it and storage must not be
 * changed meanwhile.
 */
#include "ical/text_encoding.h"

#include <cstdint>

namespace ical {

namespace {

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr char32_t replacement = 0xFFFD;

enum class t_order { none, little, big };

// UTF-16 by its mark, else by its first character: a calendar begins with
// ASCII, whose other byte is zero, which no UTF-8 file holds there.
t_order utf16_order(std::string_view b, size_t& skip)
{
    skip = 0;
    if (b.size() < 2)
        return t_order::none;
    const auto u0 = static_cast<unsigned char>(b[0]), u1 = static_cast<unsigned char>(b[1]);
    if (u0 == 0xFF && u1 == 0xFE) {
        skip = 2;
        return t_order::little;
    }
    if (u0 == 0xFE && u1 == 0xFF) {
        skip = 2;
        return t_order::big;
    }
    // Without a mark, 42 00 is a little-endian "B" and 00 42 a big-endian one.
    if (u0 != 0 && u0 < 0x80 && u1 == 0)
        return t_order::little;
    if (u0 == 0 && u1 != 0 && u1 < 0x80)
        return t_order::big;
    return t_order::none;
}

// Each further byte carries six bits: U+20AC gives E2 from its top four bits, then 82 and AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void decode_utf16(std::string_view b, t_order order, std::string& out)
{
    // Takes a byte offset, not a unit's index; the byte after it must exist too, which the
    // rounded-down unit count ensures.
    const auto unit = [&](size_t at) -> uint16_t {
        const auto hi = static_cast<unsigned char>(b[order == t_order::big ? at : at + 1]);
        const auto lo = static_cast<unsigned char>(b[order == t_order::big ? at + 1 : at]);
        return static_cast<uint16_t>(hi << 8 | lo);
    };
    out.clear();
    // Exact for pure ASCII, one byte for two; other characters can take up to three bytes a unit,
    // and the string then grows.
    out.reserve(b.size() / 2);
    // An odd last byte is half a character: a file cut short.
    const size_t units = b.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        const uint16_t u = unit(2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const uint16_t low = unit(2 * (i + 1));
            // The second unit is used up only if it is a low surrogate. Otherwise the first
            // becomes U+FFFD and the second is read again on its own, so no valid character is
            // lost.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? replacement : u);
    }
}

}  // namespace

std::string_view calendar_text(std::string_view bytes, std::string& storage)
{
    // substr stops at the end of a shorter input, which then simply compares unequal.
    if (bytes.substr(0, utf8_mark.size()) == utf8_mark)
        return bytes.substr(utf8_mark.size());
    size_t skip = 0;
    const t_order order = utf16_order(bytes, skip);
    if (order == t_order::none)
        return bytes;
    // The mark is skipped, or it would be decoded as a U+FEFF before the calendar's first line.
    decode_utf16(bytes.substr(skip), order, storage);
    return storage;
}

}  // namespace ical
