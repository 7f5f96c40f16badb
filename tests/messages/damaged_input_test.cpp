// Damaged files, made by a seeded generator, fed to the message and settings
// readers. Whatever the damage: no crash or hang, only the known error texts,
// and a load followed by a save keeps everything but expired records.
#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "messages/fake_settings_window.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/records.h"
#include "messages/temp_folder.h"
#include "platform/error.h"
#include "platform/ini_file.h"

namespace {

using messages::t_mess_list;

// Each test adds its own offset to the seed, so their streams differ and a failing case comes back
// on the next run. The standard fixes the output of mt19937 but not that of
// uniform_int_distribution, so a case number names the same file only under the same standard
// library.
constexpr uint32_t seed = 19970323;
constexpr int message_cases = 600;
constexpr int settings_cases = 300;

// Matched against the whole text, so rewording an error in the reader, or adding one, means
// changing this set too.
const std::set<std::string> reader_errors = {"Invalid numeric input", "Invalid argument to date encode",
                                             "Invalid argument to time encode"};

// No record of any calendar date has begun long enough ago to expire.
const platform::t_date_time before_everything = platform::encode_date(1, 1, 1) - 100;
// Noon, as the fraction counts parts of a day. Generated records run from 1995 to 1999, so with
// this clock some have expired and others survive.
const platform::t_date_time march_1997 = platform::encode_date(1997, 3, 9) + 0.5;

// Everything is drawn from one random stream, so the order of the draws is part of the test data:
// one more draw anywhere changes all the files that follow it.
class t_generator {
public:
    explicit t_generator(uint32_t s) : random_(s) {}

    // Both ends are included, and lo must not exceed hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must not be empty, since between(0, -1) is not a valid range. The result refers
    // into the list; when that is a temporary, as in record_line, it must be used or copied within
    // the same statement.
    template <class T> const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(between(0, static_cast<int>(v.size()) - 1))]; }

    // Any byte value may come up, including NUL, CR and LF.
    std::string random_bytes(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(between(0, 255));
        return s;
    }

    std::string record_line()
    {
        // The level says how exact the block is: 0 names a year only, 2 a day, 4 a quarter-hour.
        // Fields finer than the level become -1, so level 2 might give 1997 3 23 -1 -1.
        const int level = between(0, 4);
        // Days stop at 28 so that each month has them; an undamaged line is thus a real date.
        const int yr = between(1995, 1999), mth = between(1, 12), day = between(1, 28), hr = between(0, 23);
        const int qtr = between(0, 3) * 15;
        const calendar::t_block_key key{yr, level >= 1 ? mth : -1, level >= 2 ? day : -1, level >= 3 ? hr : -1,
                                        level >= 4 ? qtr : -1};
        // Texts that are easily lost or altered on the way through a file: leading blanks, bytes
        // outside ASCII, no text at all, a single blank, and an LF that does not end the line
        // because no CR precedes it.
        std::string text = pick<std::string>({"Dentist", "  two blanks", "caf\xc3\xa9", "", " ", "a\nb", "x"});
        return messages::key_fields(key) + " " + text + "\r\n";
    }

    std::string damaged_message_file()
    {
        std::string file;
        const int lines = between(0, 12);
        for (int i = 0; i < lines; ++i)
            file += record_line();
        // Damages pile up, each one working on what the last one left. With none drawn, one time
        // in five, the file stays sound and the checks cover the ordinary path as well.
        const int damages = between(0, 4);
        for (int i = 0; i < damages; ++i)
            damage(file);
        return file;
    }

    void damage(std::string& file)
    {
        // The end of the file is a possible place too, so an insertion can also append.
        const size_t at = file.empty() ? 0 : static_cast<size_t>(between(0, static_cast<int>(file.size())));
        switch (between(0, 11)) {
        case 0: file.insert(at, random_bytes(between(1, 20))); break;
        case 1: file.resize(at); break;  // a cut line
        // 2147483648 and -2147483649 lie just outside a 32-bit int, and the twenty and forty digit
        // numbers outside 64 bits as well. 12345 fits, but is wider than a year.
        case 2: file.insert(at, pick<std::string>({"99999999999999999999", "2147483648", "-2147483649",
                                                    std::string(40, '7'), "12345"})); break;
        case 3: file.insert(at, pick<std::string>({"+", "-", "--5", "+-1", "-0", "+0"})); break;
        case 4: std::replace(file.begin(), file.end(), ' ', '\t'); break;
        case 5: file.insert(at, "\x1a"); break;
        case 6: {  // missing CR LF
            // Taking out the next line end after the chosen place runs two records together. When
            // none follows, the file stays as it is.
            const size_t cr = file.find("\r\n", at);
            if (cr != std::string::npos)
                file.erase(cr, 2);
            break;
        }
        case 7: file.insert(at, pick<std::string>({"\r", "\n", "\r\n", "\n\r", "\r\r\n"})); break;
        // Additions of blanks and line ends only, at the end of the file. An unread part made up
        // of these is the one that a save drops.
        case 8: file += pick<std::string>({"\r\n", "   ", "\t\r\n", "\r\n\r\n"}); break;
        // Five readable numbers that form no date: February has no 30th. The next case does the
        // same with minute 60, so the fault lies in the values and not in the digits.
        case 9: file.insert(at, "  1997   2  30  -1  -1 no such day\r\n"); break;
        case 10: file.insert(at, "  1997   3  23  10  60 no such minute\r\n"); break;
        // A sound record, but often put into the middle of another line, which it splits.
        default: file.insert(at, record_line()); break;
        }
    }

    std::string damaged_settings_file()
    {
        static const std::vector<std::string> sections = {"[Window]", "[window]", "[OPTIONS]", "[Options]",
                                                          "[Top Block]", "[top block]", "[Mine]", "[", "[]", " [Options] x"};
        static const std::vector<std::string> keys = {
            "State", "X", "Y", "Size X", "Size Y", "Hints", "Zoom Frame Rate", "Block Colour", "Titles Font Name",
            "Messages Font Size", "Messages Font fsBold", "Graphics Level", "Expiry Days", "Background Bitmap File",
            "Highlight Colour", "Week Numbers",
            "Centre X", "Centre Y", "Pos X", "Pos Y", "size x", "Unknown", "  Hints  "};
        // Numbers in decimal, hexadecimal and exponent form, next to values that are out of range
        // or no numbers: 1E400 is too large for a double, and 12,5 has a decimal comma.
        static const std::vector<std::string> values = {
            "", "0", "1", "2", "-1", "9", "99999999999999", "$FF", "0x00FF00", "0x", "green", "1E15", "2.5E-5",
            "1E400", "nan", "inf", "-0", "  7  ", "12,5", "316.5", "\t3", "$FFFFFFFF", "0.1234567890123456789"};
        std::string file;
        const int lines = between(0, 30);
        for (int i = 0; i < lines; ++i) {
            // Half of the lines, draws 3 to 5, are a key with a value. With "==" the value itself
            // begins with an equals sign.
            switch (between(0, 5)) {
            case 0: file += pick(sections); break;
            case 1: file += pick(keys); break;  // a key without a value
            case 2: file += random_bytes(between(0, 12)); break;
            default: file += pick(keys) + pick<std::string>({"=", " = ", "=="}) + pick(values); break;
            }
            file += pick<std::string>({"\r\n", "\n", "\r\n", "\r"});
        }
        if (chance(30) && !file.empty())
            file.resize(static_cast<size_t>(between(0, static_cast<int>(file.size()))));
        return file;
    }

private:
    std::mt19937 random_;
};


// Load and save keep every record but the expired ones, and the unread rest
// of a damaged file byte for byte, so that reading the saved file meets the
// same records and the same damage again.
void check_message_file(const std::string& file)
{
    // With this clock nothing expires, so the result holds all that could be read and serves as
    // the yardstick for the later reads.
    const auto all = messages::read_message_text(file, 7, before_everything);
    if (all.error) {
        EXPECT_TRUE(reader_errors.count(*all.error)) << *all.error;
    }
    // This has to stop the check: if the unread part were longer than the file, the subtraction
    // below would wrap round to a huge offset.
    ASSERT_LE(all.unread.bytes.size(), file.size());
    EXPECT_EQ(file.substr(file.size() - all.unread.bytes.size()), all.unread.bytes);

    const std::string saved = messages::message_file_text(all.mess_list, all.unread.bytes);
    const auto again = messages::read_message_text(saved, 7, before_everything);
    EXPECT_EQ(records_of(again.mess_list), records_of(all.mess_list));
    EXPECT_EQ(again.error, all.error);
    EXPECT_EQ(again.unread.bytes, all.unread.bytes);
    // The records' lines of a file this program wrote reach the backup unchanged.
    const std::string records_part = saved.substr(0, saved.size() - all.unread.bytes.size());
    EXPECT_EQ(again.backup.substr(0, records_part.size()), records_part);

    // Expiry takes out exactly the records whose block began too long ago.
    const auto expired = messages::read_message_text(file, 7, march_1997);
    // The expected list comes from messages::survives, so this checks that the reader applies that
    // rule to each record and keeps their order, not the rule itself.
    std::vector<t_record> survivors;
    for (const t_record& r : records_of(all.mess_list))
        if (messages::survives(r.key, march_1997, 7))
            survivors.push_back(r);
    EXPECT_EQ(records_of(expired.mess_list), survivors);
    // Expiry touches only the list: the backup still holds the expired records, and the unread
    // part is the same.
    EXPECT_EQ(expired.backup, all.backup);
    EXPECT_EQ(expired.unread.bytes, all.unread.bytes);
}

TEST(damaged_input, message_files)
{
    t_generator g(seed);
    for (int i = 0; i < message_cases; ++i) {
        const std::string file = g.damaged_message_file();
        SCOPED_TRACE("case " + std::to_string(i));
        check_message_file(file);
        // An ASSERT in check_message_file leaves only that function, so the loop has to look for
        // failures itself. It stops at the first bad case, whose number the trace gives.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(damaged_input, message_files_through_the_disk)
{
    t_generator g(seed + 1);
    test_support::t_temp_folder folder;
    const std::string dat = folder.file("quillmer.dat"), bak = folder.file("quillmer.bak");
    for (int i = 0; i < 40; ++i) {
        const std::string file = g.damaged_message_file();
        test_support::write_bytes(dat, file);
        t_mess_list list;
        messages::t_unread_part unread;
        std::string first_error;
        try {
            // A damaged file is reported by an exception, so list and unread are declared outside
            // the try and go into the save whichever way the load ends.
            messages::load_messages(dat, bak, 7, before_everything, list, unread);
        } catch (const platform::t_error& e) {
            first_error = e.what();
        }
        // An unread part of blanks only is dropped at the save, so its error
        // does not come back; any other comes back at every start.
        const bool heals = std::all_of(unread.bytes.begin(), unread.bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
        messages::save_messages(dat, list, unread);
        t_mess_list list2;
        std::string second_error;
        try {
            messages::load_messages(dat, bak, 7, before_everything, list2, unread);
        } catch (const platform::t_error& e) {
            second_error = e.what();
        }
        // An empty unread part counts as blanks only, so a file read to its end must load without
        // error the second time.
        EXPECT_EQ(second_error, heals ? std::string() : first_error) << "case " << i;
        EXPECT_EQ(records_of(list2), records_of(list)) << "case " << i;
    }
}

TEST(damaged_input, ten_megabyte_lines)
{
    const std::string huge_text(10'000'000, 'w');
    const std::string file = "  1997   3  23  -1  -1 " + huge_text + "\r\n";
    const auto r = messages::read_message_text(file, 7, before_everything);
    ASSERT_EQ(r.mess_list.count(), 1);
    EXPECT_EQ(r.mess_list[0].mess, huge_text);
    EXPECT_EQ(r.backup, file);

    // A number, a run of blanks and a run of signs without end. Work that grew with the square of
    // the length would take about 10^14 steps here and show up as a hang.
    for (char filler : {'7', ' ', '-'}) {
        const std::string line(10'000'000, filler);
        SCOPED_TRACE(std::string("filler ") + filler);
        check_message_file(line);
        // The same line between two sound records, so the reader meets it after it has already
        // read something.
        check_message_file("  1997   3  23  -1  -1 x\r\n" + line + "\r\n  1997   3  24  -1  -1 y\r\n");
    }
}

// The settings of a load, as one comparable text.
std::string loaded_state(const std::string& path)
{
    test_support::t_fake_settings_window w;
    settings::t_settings s;
    const settings::t_view v = settings::load_settings(path, "/p/", w, s);
    EXPECT_TRUE(settings::view_is_usable(v));
    // These ranges must hold whatever the file says: an Expiry Days of -1 has to come out between
    // 0 and 60.
    EXPECT_GE(s.messages_font_size, 5);
    EXPECT_LE(s.messages_font_size, 18);
    EXPECT_LE(s.graphics_level, 2);
    EXPECT_GE(s.expiry_days, 0);
    EXPECT_LE(s.expiry_days, 60);
    EXPECT_GE(w.state, 0);
    EXPECT_LE(w.state, 2);
    std::string out;
    // The casts give the list the single type it needs, as the fields differ in type.
    for (long long n : {(long long)w.state, (long long)w.x, (long long)w.y, (long long)w.width, (long long)w.height,
                        (long long)w.hints, (long long)s.zoom_frame_rate, (long long)s.zoom_magnification,
                        (long long)s.zoom_acceleration, (long long)s.block_colour, (long long)s.crosshair_colour,
                        (long long)s.background_colour, (long long)s.titles_font_colour,
                        (long long)s.messages_font_colour, (long long)s.messages_font_size,
                        (long long)s.messages_font_style, (long long)s.bitmapped_background,
                        (long long)s.graphics_level, (long long)s.expiry_days,
                        (long long)s.highlight_colour, (long long)s.week_numbers})
        out += std::to_string(n) + ",";
    out += s.titles_font_name + "|" + s.messages_font_name + "|" + s.background_bitmap_file + "|";
    for (double d : {v.cen_x, v.cen_y, v.pos_x, v.pos_y, v.size_x, v.size_y})
        out += platform::float_to_str(d) + ",";
    return out;
}

// Tells whether a save may rewrite or add this line. The section is not looked at, so an X= under
// [Mine] counts as ours too.
bool ours(std::string_view line)
{
    static const std::set<std::string> section_names = {"window", "options", "top block"};
    // In lower case, because the key is lowered before the search. A new setting has to be added
    // here, or other_lines will take its line for a foreign one.
    static const std::set<std::string> key_names = {
        "state", "x", "y", "size x", "size y", "hints", "zoom frame rate", "zoom magnification",
        "zoom acceleration", "block colour", "crosshair colour", "background colour", "titles font name",
        "titles font colour", "messages font name", "messages font colour", "messages font size",
        "messages font fsbold", "messages font fsitalic", "messages font fsunderline", "bitmapped background",
        "background bitmap file", "graphics level", "expiry days", "centre x", "centre y", "pos x", "pos y",
        "highlight colour", "week numbers", "on", "minutes before", "normal x", "normal y", "normal size x", "normal size y"};
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string_view t = trim(line);
    // A bracket that is never closed makes no header, so a line of "[" alone must survive a save.
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos)
        return true;  // every header: a write may add one of ours
    const size_t eq = line.find('=');
    // A key without an equals sign is not ours and must be kept. The test for npos comes first
    // because substr would otherwise take the whole line as the key.
    return eq != std::string_view::npos && key_names.count(lower(trim(line.substr(0, eq))));
}

// The lines a save must leave alone, in their order.
std::vector<std::string> other_lines(const std::string& bytes)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Only LF separates lines here. A CR before it is dropped, so a save may change LF to CR
        // LF unnoticed, while a CR alone stays inside its line.
        size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos)
            lf = bytes.size();
        std::string line = bytes.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ours(line))
            out.push_back(line);
        pos = lf + 1;
    }
    return out;
}

void check_settings_file(const std::string& path, const std::string& file)
{
    test_support::write_bytes(path, file);
    test_support::t_fake_settings_window w;
    settings::t_settings s;
    const settings::t_view v = settings::load_settings(path, "/p/", w, s);
    const std::string first = loaded_state(path);
    settings::save_settings(path, w, s, v);
    const std::string saved = test_support::read_bytes(path);
    EXPECT_EQ(other_lines(saved), other_lines(file));
    // A second round changes nothing more: what was saved reads back the same.
    const std::string second = loaded_state(path);
    // A fresh window and fresh settings, so that what the second save writes can come only from
    // the saved file.
    test_support::t_fake_settings_window w2;
    settings::t_settings s2;
    const settings::t_view v2 = settings::load_settings(path, "/p/", w2, s2);
    settings::save_settings(path, w2, s2, v2);
    // Byte for byte: a save of unchanged settings must not add, move or reformat anything.
    EXPECT_EQ(test_support::read_bytes(path), saved) << testing::PrintToString(file);
    EXPECT_EQ(loaded_state(path), second);
}

TEST(damaged_input, settings_files)
{
    t_generator g(seed + 2);
    test_support::t_temp_folder folder;
    const std::string path = folder.file("quillmer.ini");
    for (int i = 0; i < settings_cases; ++i) {
        const std::string file = g.damaged_settings_file();
        SCOPED_TRACE("case " + std::to_string(i));
        check_settings_file(path, file);
        if (testing::Test::HasFailure())
            return;
    }
    // A huge value in a file whose last line has no line end.
    check_settings_file(path, "[Options]\r\nTitles Font Name=" + std::string(10'000'000, 'f') + "\r\n[Window]\r\nX=5");
    // Without a closing bracket the long line is no header, so check_settings_file expects it back
    // whole after the save.
    check_settings_file(path, std::string(10'000'000, '[') + "\n[Window]\nState=1\n");
}

}  // namespace
