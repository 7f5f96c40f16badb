#include "messages/message_file.h"

#include <charconv>

#include "messages/message_entry.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace messages {

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char ctrl_z = 26;
constexpr char dle = 16;
constexpr size_t max_number_length = 32;

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

void append_field(std::string& out, int32_t value, size_t width)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<size_t>(end - digits);
    if (length < width)
        out.append(width - length, ' ');
    out.append(digits, length);
}

std::optional<int32_t> decimal(std::string_view token)
{
    size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        i = 1;
    }
    if (i == token.size())
        return std::nullopt;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return std::nullopt;
        value = value * 10 + (token[i] - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

char escaped_letter(char c)
{
    return c == cr ? 'M' : c == ctrl_z ? 'Z' : 'P';
}

bool is_escape_letter(char c) { return c == 'M' || c == 'Z' || c == 'P'; }

void append_encoded(std::string& out, std::string_view mess)
{
    if (mess.find_first_of(std::string_view("\r\x1a\x10", 3)) == std::string_view::npos) {
        out.append(mess);
        return;
    }
    for (size_t i = 0; i < mess.size(); ++i) {
        const char c = mess[i];
        const bool dle_needs_pair = c == dle && i + 1 < mess.size() && is_escape_letter(mess[i + 1]);
        if (c == cr || c == ctrl_z || dle_needs_pair) {
            out += dle;
            out += escaped_letter(c);
        } else {
            out += c;
        }
    }
}

}  // namespace

void append_key_fields(std::string& out, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr)
{
    append_field(out, yr, 6);
    append_field(out, mth, 4);
    append_field(out, day, 4);
    append_field(out, hr, 4);
    append_field(out, qtr_hr, 4);
}

std::string key_fields(const t_block_key& key)
{
    std::string out;
    append_key_fields(out, key.yr, key.mth, key.day, key.hr, key.qtr_hr);
    return out;
}

std::string encode_message_text(std::string_view mess)
{
    std::string out;
    append_encoded(out, mess);
    return out;
}

std::string decode_message_text(std::string_view stored)
{
    if (stored.find(dle) == std::string_view::npos)
        return std::string(stored);
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == dle && i + 1 < stored.size() && is_escape_letter(stored[i + 1])) {
            const char letter = stored[++i];
            out += letter == 'M' ? cr : letter == 'Z' ? ctrl_z : dle;
        } else {
            out += stored[i];
        }
    }
    return out;
}

t_read_result read_message_text(std::string_view bytes, int32_t expiry_days, platform::t_date_time now)
{
    t_read_result result;
    const size_t end = std::min(bytes.find(ctrl_z), bytes.size());
    size_t pos = 0;
    while (pos < end) {
        const size_t record_start = pos;
        int32_t numbers[5] = {0, 0, 0, 0, 0};
        for (int32_t& number : numbers) {
            while (pos < end && is_blank(bytes[pos]))
                ++pos;
            if (pos == end)
                continue;  // the end of the file while skipping reads as 0
            const size_t token_start = pos;
            while (pos < end && !is_blank(bytes[pos]) && pos - token_start < max_number_length)
                ++pos;
            const auto value = decimal(bytes.substr(token_start, pos - token_start));
            if (!value) {
                result.error = platform::text_invalid_numeric;
                result.unread.bytes = std::string(bytes.substr(record_start));
                return result;
            }
            number = *value;
        }
        const size_t rest_start = pos;
        const size_t line_end = std::min(bytes.find(cr, pos), end);
        const std::string_view rest = bytes.substr(rest_start, line_end - rest_start);
        pos = line_end;
        if (pos < end) {
            ++pos;
            if (pos < end && bytes[pos] == lf)
                ++pos;
        }

        append_key_fields(result.backup, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
        result.backup.append(rest).append("\r\n");

        const t_block_key key{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
        bool keep = false;
        try {
            keep = survives(key, now, expiry_days);
        } catch (const platform::t_error& e) {
            result.error = e.what();
            result.unread.bytes = std::string(bytes.substr(record_start));
            return result;
        }
        if (!keep) {
            append_key_fields(result.expired, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
            result.expired.append(rest).append("\r\n");
        } else {
            std::string text = rest.empty() ? std::string() : decode_message_text(rest.substr(1));
            result.mess_list.add(std::make_unique<t_list_itm>(std::move(text), key.yr, key.mth, key.day,
                                                              key.hr, key.qtr_hr));
        }
    }
    // What lies behind a Ctrl-Z is not read, but it is the user's.
    result.unread.bytes = std::string(bytes.substr(end));
    return result;
}

std::string message_file_text(const t_mess_list& mess_list, std::string_view unread_tail)
{
    std::string out;
    size_t size = unread_tail.size();
    for (int i = 0; i < mess_list.count(); ++i)
        size += 24 + mess_list[i].mess.size() + 2;
    out.reserve(size);
    for (int i = 0; i < mess_list.count(); ++i) {
        const t_list_itm& r = mess_list[i];
        append_key_fields(out, r.yr, r.mth, r.day, r.hr, r.qtr_hr);
        out += ' ';
        append_encoded(out, r.mess);
        out += "\r\n";
    }
    out.append(unread_tail);
    return out;
}

void load_messages(const std::string& message_path, const std::string& backup_path, int32_t expiry_days,
                   platform::t_date_time now, t_mess_list& mess_list, t_unread_part& unread)
{
    mess_list = t_mess_list();
    unread = t_unread_part();
    std::optional<std::string> bytes;
    try {
        bytes = platform::read_file_if_exists(message_path);
    } catch (const platform::t_error&) {
        unread.file_unreadable = true;
        throw;
    }
    if (!bytes)
        return;

    t_read_result result = read_message_text(*bytes, expiry_days, now);
    try {
        platform::write_file_atomically(backup_path, result.backup);
    } catch (const platform::t_error&) {
        // Without a backup nothing is taken in, so that expired records are
        // not dropped before a copy of them exists.
        unread.bytes = std::move(*bytes);
        throw;
    }
    mess_list = std::move(result.mess_list);
    unread = std::move(result.unread);
    unread.expired = std::move(result.expired);
    if (result.error)
        throw platform::t_error(*result.error);
}

void save_messages(const std::string& message_path, const t_mess_list& mess_list, const t_unread_part& unread)
{
    if (unread.file_unreadable) {
        // The file that could not be read at the start is kept whole behind
        // the records; while it still cannot be read it is not replaced.
        const auto old = platform::read_file_if_exists(message_path);
        platform::write_file_atomically(message_path, message_file_text(mess_list, old.value_or(std::string())));
        return;
    }
    platform::write_file_atomically(message_path, message_file_text(mess_list, unread.bytes));
}

}  // namespace messages
