/*
 * Numbers identical records, writes a record as one line of space-separated tokens, reads such a
 * line back strictly, and hashes a record into a UID. record_uid builds the start of its input
 * with record_property_value, so a change to the property's form also changes the UIDs, and events
 * exported earlier would no longer have the same ones.
 */
#include "ical/record_identity.h"

#include <charconv>
#include <map>
#include <sstream>
#include <tuple>

#include <QByteArray>
#include <QCryptographicHash>

namespace ical {

namespace {

// Tokens 0 to 4 are the key, token 5 is the ordinal and token 6 the text.
constexpr int key_numbers = 5;
constexpr const char* uid_suffix = "@quillmere";

using t_record_tuple = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, std::string>;

// The whole token must be the number: "12x" stops before the end and is refused, as is a value too
// large for 32 bits. A leading minus is accepted.
std::optional<int32_t> whole_number(const std::string& token)
{
    int32_t value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

std::vector<int> ordinals_of(const messages::t_mess_list& list)
{
    std::map<t_record_tuple, int> seen;
    std::vector<int> out;
    out.reserve(static_cast<size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i) {
        const messages::t_list_itm& r = list[i];
        // A new tuple starts at 0 in the map, and the count before the increment is what goes out:
        // three identical records get 0, 1 and 2, even with others between them.
        out.push_back(seen[{r.yr, r.mth, r.day, r.hr, r.qtr_hr, r.mess}]++);
    }
    return out;
}

std::string record_uid(const t_record_identity& record)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string head = record_property_value({record.key, std::string(), record.ordinal});
    hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
    // The text is hashed raw after the space that closes the head, which keeps ordinal 1 with text
    // "23" apart from ordinal 12 with text "3".
    hash.addData(QByteArrayView(record.text.data(), static_cast<qsizetype>(record.text.size())));
    // 32 hex digits are the first 16 of the digest's 32 bytes.
    return hash.result().toHex().left(32).toStdString() + uid_suffix;
}

std::string record_property_value(const t_record_identity& record)
{
    const QByteArray text = QByteArray(record.text.data(), static_cast<qsizetype>(record.text.size())).toBase64();
    std::ostringstream out;
    out << record.key.yr << ' ' << record.key.mth << ' ' << record.key.day << ' ' << record.key.hr << ' '
        << record.key.qtr_hr << ' ' << record.ordinal << ' ' << text.toStdString();
    return out.str();
}

std::optional<t_record_identity> parse_record_property(const std::string& value)
{
    std::istringstream in(value);
    std::string tokens[key_numbers + 2];
    // Fewer than seven tokens are refused here and more just below. An empty text encodes to no
    // token at all, so a value written for one does not read back.
    for (std::string& token : tokens)
        if (!(in >> token))
            return std::nullopt;
    std::string extra;
    if (in >> extra)
        return std::nullopt;
    int32_t numbers[key_numbers + 1];
    for (int i = 0; i <= key_numbers; ++i) {
        const auto n = whole_number(tokens[i]);
        if (!n)
            return std::nullopt;
        numbers[i] = *n;
    }
    const std::string& encoded = tokens[key_numbers + 1];
    // Strict decoding refuses a character outside the base64 alphabet, where the default would
    // skip it and give other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Only the ordinal's sign is tested; whether the key names a block is left to the caller, as
    // record_property does.
    if (!decoded || numbers[key_numbers] < 0)
        return std::nullopt;
    return t_record_identity{{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]},
                             decoded.decoded.toStdString(),
                             numbers[key_numbers]};
}

}  // namespace ical
