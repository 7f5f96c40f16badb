/*
 * Keeps the list of given reminders in memory and turns it into lines of text and back. Writing
 * passes each entry through moment_text and escaped; reading splits at line feeds and lets
 * read_line undo both. The split knows nothing of the text's content, so it is the escaping that
 * holds an entry on one line.
 */
#include "reminders/given_reminders.h"

#include <algorithm>
#include <cstdio>

#include "platform/error.h"
#include "platform/text_file.h"

namespace reminders {

namespace {

// The backslash is doubled so that a typed backslash and n stays distinct from a line feed. Tabs
// pass unchanged, since the text is the last field.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::string moment_text(platform::t_date_time when)
{
    const platform::t_date d = platform::decode_date(when);
    const platform::t_time t = platform::decode_time(when);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

bool read_line(std::string_view line, t_given& out)
{
    int32_t k[5];
    int y, mo, d, h, mi, s, used = 0;
    // sscanf needs a terminating zero, which a view does not promise. Five numbers of up to 11
    // characters and a 19-character moment, each with its tab, take 80, so 120 is enough.
    const std::string head(line.substr(0, std::min<size_t>(line.size(), 120)));
    if (std::sscanf(head.c_str(), "%d\t%d\t%d\t%d\t%d\t%4d-%2d-%2d %2d:%2d:%2d\t%n", &k[0], &k[1], &k[2], &k[3], &k[4],
                    &y, &mo, &d, &h, &mi, &s, &used) != 11 ||
        used == 0 || head[used - 1] != '\t')
        return false;
    // A moment made of digits that the encoders refuse costs only this line, not the whole load.
    try {
        out.when = platform::encode_date(y, mo, d) + platform::encode_time(h, mi, s, 0);
    } catch (const platform::t_error&) {
        return false;
    }
    out.key = {k[0], k[1], k[2], k[3], k[4]};
    out.text = unescaped(line.substr(static_cast<size_t>(used)));
    return true;
}

}  // namespace

bool t_given_reminders::has(const calendar::t_block_key& key, const std::string& text) const
{
    // Key and text must both match, so a message reworded under the same key counts as not yet
    // given.
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const t_given& g) { return g.key == key && g.text == text; });
}

void t_given_reminders::forget_old(platform::t_date_time now)
{
    // With now at 100.5 the limit is 99.5: an entry at 99.4 goes, one at exactly 99.5 stays.
    std::erase_if(entries_, [&](const t_given& g) { return g.when < now - given_kept_days; });
}

std::string t_given_reminders::file_text() const
{
    std::string out;
    for (const t_given& g : entries_) {
        // read_line fills the key by position, so this order must match its own.
        for (const int32_t part : {g.key.yr, g.key.mth, g.key.day, g.key.hr, g.key.qtr_hr})
            out += std::to_string(part) + '\t';
        out += moment_text(g.when) + '\t' + escaped(g.text) + '\n';
    }
    return out;
}

t_given_reminders t_given_reminders::from_text(std::string_view bytes)
{
    t_given_reminders out;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        // Without a final line feed, end is npos and the line takes all that is left.
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        t_given given;
        if (read_line(line, given))
            out.add(std::move(given));
    }
    return out;
}

t_given_reminders t_given_reminders::read(const std::string& path)
{
    const std::optional<std::string> bytes = platform::read_file_if_exists(path);
    return bytes ? from_text(*bytes) : t_given_reminders{};
}

void t_given_reminders::write(const std::string& path) const
{
    platform::write_file_atomically(path, file_text());
}

}  // namespace reminders
