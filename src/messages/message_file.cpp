#include "messages/message_file.h"

#include <algorithm>
#include <charconv>

#include "calendar/block_time.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace messages {

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char ctrl_z = 26;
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

// A CR or Ctrl-Z in a text would break the file's lines: a blank stands in.
void append_text(std::string& out, std::string_view mess)
{
    const size_t from = out.size();
    out.append(mess);
    if (mess.find_first_of(std::string_view("\r\x1a", 2)) == std::string_view::npos)
        return;
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == cr || out[i] == ctrl_z)
            out[i] = ' ';
}

bool only_blanks(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), is_blank);
}

// The key of a line that reads as a record on its own: the five numbers
// within the line (blanks skipped as the reader does) and a key that is a
// calendar moment.
std::optional<t_block_key> record_key_of(std::string_view line)
{
    int32_t numbers[5] = {0, 0, 0, 0, 0};
    size_t pos = 0;
    for (int32_t& number : numbers) {
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
        if (pos == line.size())
            return std::nullopt;
        const size_t token_start = pos;
        while (pos < line.size() && !is_blank(line[pos]) && pos - token_start < max_number_length)
            ++pos;
        const auto value = decimal(line.substr(token_start, pos - token_start));
        if (!value)
            return std::nullopt;
        number = *value;
    }
    const t_block_key key{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
    try {
        block_start_time(key);
    } catch (const platform::t_error&) {
        return std::nullopt;
    }
    return key;
}

bool is_changed(const std::vector<t_block_key>& changed, const t_block_key& key)
{
    return std::find(changed.begin(), changed.end(), key) != changed.end();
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

void note_entry(t_unread_part& unread, const t_block_key& key)
{
    if (!is_changed(unread.changed_keys, key))
        unread.changed_keys.push_back(key);
}

std::string kept_part_text(const t_unread_part& unread)
{
    const std::string_view bytes = unread.bytes;
    if (only_blanks(bytes))
        return {};
    if (!unread.may_hold_records || unread.changed_keys.empty())
        return unread.bytes;
    // Behind a Ctrl-Z nothing is ever read as a record.
    const size_t end = std::min(bytes.find(ctrl_z), bytes.size());
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    const std::string_view line_ends = unread.lf_lines ? std::string_view("\r\n", 2) : std::string_view("\r", 1);
    while (pos < end) {
        const size_t line_end = std::min(bytes.find_first_of(line_ends, pos), end);
        size_t next = line_end;
        if (next < end) {
            ++next;
            if (bytes[next - 1] == cr && next < end && bytes[next] == lf)
                ++next;
        }
        const auto key = record_key_of(bytes.substr(pos, line_end - pos));
        if (!key || !is_changed(unread.changed_keys, *key))
            out.append(bytes.substr(pos, next - pos));
        pos = next;
    }
    out.append(bytes.substr(end));
    return out;
}

bool lf_separated(std::string_view bytes)
{
    const size_t end = std::min(bytes.find(ctrl_z), bytes.size());
    const std::string_view read_part = bytes.substr(0, end);
    return read_part.find("\r\n") == std::string_view::npos && read_part.find(lf) != std::string_view::npos;
}

t_read_result read_message_text(std::string_view bytes, int32_t expiry_days, platform::t_date_time now)
{
    t_read_result result;
    const size_t end = std::min(bytes.find(ctrl_z), bytes.size());
    // A file with no CR LF at all (as printf or an editor of this system
    // writes it) has its lines ended by LF; in a CR-LF file a lone LF stays
    // part of the text.
    const bool lf_lines = lf_separated(bytes);
    result.unread.lf_lines = lf_lines;
    const std::string_view line_ends = lf_lines ? std::string_view("\r\n", 2) : std::string_view("\r", 1);
    // The backup holds every byte the file had: the records read and, after
    // them, what was not read, as the message file keeps it.
    const auto stop = [&](size_t from) {
        result.unread.bytes = std::string(bytes.substr(from));
        result.unread.may_hold_records = true;
        result.backup.append(result.unread.bytes);
    };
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
                stop(record_start);
                return result;
            }
            number = *value;
        }
        const size_t rest_start = pos;
        const size_t line_end = std::min(bytes.find_first_of(line_ends, pos), end);
        const std::string_view rest = bytes.substr(rest_start, line_end - rest_start);
        pos = line_end;
        if (pos < end) {
            ++pos;
            if (bytes[pos - 1] == cr && pos < end && bytes[pos] == lf)
                ++pos;
        }

        const t_block_key key{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
        bool keep = false;
        try {
            keep = survives(key, now, expiry_days);
        } catch (const platform::t_error& e) {
            // Not taken in: the line stays, byte for byte, with what follows.
            result.error = e.what();
            stop(record_start);
            return result;
        }
        append_key_fields(result.backup, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
        result.backup.append(rest).append("\r\n");
        if (!keep) {
            append_key_fields(result.expired, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
            result.expired.append(rest).append("\r\n");
        } else {
            std::string text = rest.empty() ? std::string() : std::string(rest.substr(1));
            result.mess_list.add(std::make_unique<t_list_itm>(std::move(text), key.yr, key.mth, key.day,
                                                              key.hr, key.qtr_hr));
        }
    }
    // What lies behind a Ctrl-Z is not read, but it is the user's.
    result.unread.bytes = std::string(bytes.substr(end));
    result.backup.append(result.unread.bytes);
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
        append_text(out, r.mess);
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
    mess_list = std::move(result.mess_list);
    unread = std::move(result.unread);
    unread.expired = std::move(result.expired);
    // The backup is a copy; the message file stays as it is whether or not
    // the copy can be written, so the records are taken in all the same. Its
    // failure is the one reported: a damaged line shows again at every start.
    platform::write_file_atomically(backup_path, result.backup, platform::permission_bits(message_path));
    if (result.error)
        throw platform::t_error(*result.error);
}

void save_messages(const std::string& message_path, const t_mess_list& mess_list, const t_unread_part& unread)
{
    if (unread.file_unreadable) {
        // The file that could not be read at the start is kept whole behind
        // the records (less the records this run replaced); while it still
        // cannot be read it is not replaced.
        t_unread_part old = unread;
        old.bytes = platform::read_file_if_exists(message_path).value_or(std::string());
        old.may_hold_records = true;
        platform::write_file_atomically(message_path, message_file_text(mess_list, kept_part_text(old)));
        return;
    }
    platform::write_file_atomically(message_path, message_file_text(mess_list, kept_part_text(unread)));
}

}  // namespace messages
