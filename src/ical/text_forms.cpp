/*
 * Brings text of uncertain encoding into valid UTF-8, for event summaries and for searching.
 * utf8_or_latin1 keeps each valid sequence and converts the remaining bytes one by one; the other
 * two functions build on it. own_record_of compares an event's summary with what summary_of gives,
 * so a change to its result can stop events exported earlier from being recognised.
 */
#include "ical/text_forms.h"

#include <QString>

namespace ical {

namespace {

// The length of the valid UTF-8 sequence at i, or 0 when none starts there
// (overlong forms, surrogates and code points beyond U+10FFFF are not valid).
size_t utf8_sequence_length(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    size_t length;
    uint32_t code;
    // C0 and C1 could begin only overlong forms, so they are left out and two-byte sequences need
    // no later check.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3F);
    }
    // E0 9F BF decodes to 7FF, which fits in two bytes, so it is refused as overlong.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

std::string utf8_or_latin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8_sequence_length(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Only bytes from 80 up come here, since ASCII counts as a valid sequence of one. A
            // lone E9 becomes C3 A9, and the next byte is tested afresh.
            const auto c = static_cast<unsigned char>(bytes[i]);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

std::string summary_of(std::string_view mess)
{
    std::string out = utf8_or_latin1(mess);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
            c = ' ';
    return out;
}

bool contains_ignoring_case(std::string_view text, std::string_view needle)
{
    // Both sides are converted, so an accented letter stored as Latin-1 is found by the same
    // letter in UTF-8.
    const std::string t = utf8_or_latin1(text);
    const std::string n = utf8_or_latin1(needle);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))
        .contains(QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())), Qt::CaseInsensitive);
}

}  // namespace ical
