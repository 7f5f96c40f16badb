/*
 * Turns the sync state into text and back, and makes the digests kept in it. state_text and
 * parse_state mirror each other: the first word of a line gives its kind, and the number of fields
 * must fit that kind. Texts that may hold any byte go through hex, while file names are written as
 * they are and therefore checked first. Whatever does not fit raises the one error for a damaged
 * state, so a caller never gets half a state.
 */
#include "sync/sync_state.h"

#include <sstream>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>

#include "platform/error.h"

namespace caldav_sync {

namespace {

// parse_state compares the whole line, so a state with another number at the end is refused as
// damaged.
constexpr const char* first_line = "quillmere-sync-state 1";
constexpr const char* text_damaged = "the sync state quillmer.sync/state is damaged";

std::string hex_of(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

std::optional<std::string> bytes_of_hex(const std::string& hex)
{
    // QByteArray::fromHex skips characters that are not hex digits instead of failing, so they are
    // refused here, and an odd length below, before it is called.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    if (hex.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(QByteArray(hex.data(), static_cast<qsizetype>(hex.size()))).toStdString();
}

// The "=" keeps an empty text apart from an absent one: an empty text is written as "=" alone, an
// absent one as "-".
std::string optional_field(const std::optional<std::string>& text) { return text ? "=" + hex_of(*text) : "-"; }

std::optional<std::string> read_optional(const std::string& field)
{
    if (field == "-")
        return std::nullopt;
    if (field.empty() || field[0] != '=')
        throw platform::t_error(text_damaged);
    auto bytes = bytes_of_hex(field.substr(1));
    if (!bytes)
        throw platform::t_error(text_damaged);
    return bytes;
}

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    // getline gives empty fields in the middle of a line but none after a last tab: "a\t\tb" makes
    // three fields, "a\t" only one.
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

// A file name or UID as the state keeps it: neither may hold a tab or a line break.
std::string plain_field(const std::string& text)
{
    // Such a character would split the line or field when the state is read back, so writing fails
    // here instead.
    for (char c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            throw platform::t_error(text_damaged);
    return text;
}

int32_t number_of(const std::string& field)
{
    try {
        size_t used = 0;
        // Negative numbers must pass, since a key holds -1 for each part its block does not have:
        // a whole month has -1 as day, hour and quarter-hour.
        const long v = std::stol(field, &used);
        if (used != field.size())
            throw platform::t_error(text_damaged);
        return static_cast<int32_t>(v);
    } catch (const std::logic_error&) {
        throw platform::t_error(text_damaged);
    }
}

}  // namespace

std::string digest_of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string state_text(const t_sync_state& state)
{
    std::ostringstream out;
    out << first_line << "\n";
    // The flags end in "-" so that the last field is never empty, which fields_of would drop,
    // leaving four fields where parse_state wants five. An own item gives "o-", one without flags
    // "-".
    for (const auto& [href, item] : state.items)
        out << "item\t" << plain_field(href) << "\t" << hex_of(item.uid) << "\t" << item.digest << "\t"
            << (item.own ? "o" : "") << (item.series ? "s" : "") << "-\n";
    // Ten fields: the word, five numbers of the key, the file name, the two texts and the flags. A
    // new field changes the count parse_state tests.
    for (const auto& [key, block] : state.blocks)
        out << "block\t" << key.yr << "\t" << key.mth << "\t" << key.day << "\t" << key.hr << "\t" << key.qtr_hr
            << "\t" << plain_field(block.href) << "\t" << optional_field(block.agreed) << "\t"
            << optional_field(block.sent) << "\t" << (block.expired ? "e" : "") << "-\n";
    for (const auto& [kind, hrefs] : {std::pair{"added", &state.unsent.added}, std::pair{"changed", &state.unsent.changed},
                                      std::pair{"removed", &state.unsent.removed}})
        for (const std::string& href : *hrefs)
            out << "unsent\t" << kind << "\t" << plain_field(href) << "\n";
    return out.str();
}

t_sync_state parse_state(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    // An empty text fails here too, as it has no first line.
    if (!std::getline(in, line) || line != first_line)
        throw platform::t_error(text_damaged);
    t_sync_state state;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() == 5 && f[0] == "item") {
            auto uid = bytes_of_hex(f[2]);
            if (!uid)
                throw platform::t_error(text_damaged);
            // A second line for the same file name would overwrite the first, as would a second
            // line for the same block key below.
            t_item_state& item = state.items[f[1]];
            item.uid = *uid;
            item.digest = f[3];
            item.own = f[4].find('o') != std::string::npos;
            item.series = f[4].find('s') != std::string::npos;
        } else if (f.size() == 10 && f[0] == "block") {
            const t_block_key key{number_of(f[1]), number_of(f[2]), number_of(f[3]), number_of(f[4]),
                                  number_of(f[5])};
            t_block_state& block = state.blocks[key];
            block.href = f[6];
            block.agreed = read_optional(f[7]);
            block.sent = read_optional(f[8]);
            block.expired = f[9].find('e') != std::string::npos;
        } else if (f.size() == 3 && f[0] == "unsent" && (f[1] == "added" || f[1] == "changed" || f[1] == "removed")) {
            (f[1] == "added" ? state.unsent.added : f[1] == "changed" ? state.unsent.changed : state.unsent.removed)
                .insert(f[2]);
        } else {
            // An empty line ends here as well, since it has no fields.
            throw platform::t_error(text_damaged);
        }
    }
    return state;
}

}  // namespace caldav_sync
