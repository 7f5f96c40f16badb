/*
 * Checks how settings text is read and written, from single numbers up to the file on disk. The
 * number tests call the conversion functions directly, the t_ini_text tests work on bytes held in
 * memory, and the t_ini_file tests go through a real path in a temporary folder. Reads take a
 * default, which comes back when the section or key is missing or when the text is no number.
 * Writes are checked by comparing the complete bytes afterwards, so an unwanted change elsewhere
 * in the text fails the test too.
 */
#include "platform/ini_file.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/error.h"

namespace {

using platform::t_ini_text;

// Hexadecimal text, after "$" or "0x", may fill all 32 bits and wraps into the sign: "$FFFFFFFF"
// gives -1, while "$100000000" needs a 33rd bit and gives nothing. Decimal text has to fit the
// signed range, so "2147483648" gives nothing although its bits would fit. A blank is accepted in
// front but not behind: " 12" is 12, "12 " is no number.
TEST(ini_numbers, integers_read_as_the_run_time_library_reads_them)
{
    struct row { const char* text; std::optional<int32_t> value; };
    const row rows[] = {
        {"123", 123}, {"-50", -50}, {"+7", 7}, {" 12", 12}, {"0", 0}, {"00", 0},
        {"$FF", 255}, {"0x00FF00", 65280}, {"0X1f", 31}, {"0x1", 1}, {"-$10", -16},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
        {"", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},
        {"green", std::nullopt}, {"12 ", std::nullopt}, {"1.5", std::nullopt}, {"12a", std::nullopt},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"$100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"$G", std::nullopt},
    };
    // The quotes in the message make leading and trailing blanks visible when a row fails.
    for (const row& r : rows)
        EXPECT_EQ(platform::str_to_int(r.text), r.value) << '"' << r.text << '"';
}

TEST(ini_numbers, reals_written_in_the_shortest_general_form)
{
    struct row { double value; const char* text; };
    const row rows[] = {
        {316, "316"}, {316.5, "316.5"}, {-50, "-50"}, {0, "0"}, {-0.0, "0"},
        {1e15, "1E15"}, {2.5e-5, "2.5E-5"}, {0.0001, "0.0001"}, {0.00012, "0.00012"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {1e14, "100000000000000"},
        {123456789012345.6, "123456789012346"}, {999999999999999.9, "1E15"},
        {1.5e300, "1.5E300"}, {-1.2345e-7, "-1.2345E-7"}, {95000, "95000"}, {-316.25, "-316.25"},
    };
    for (const row& r : rows)
        EXPECT_EQ(platform::float_to_str(r.value), r.text) << r.value;
}

// Blanks are accepted on both sides here, unlike for integers, where a trailing one is refused.
// The words for infinity and not-a-number are refused in either case, and so is "1E400", which is
// beyond the range of a double.
TEST(ini_numbers, reals_read_in_either_form_and_nothing_else)
{
    struct row { const char* text; std::optional<double> value; };
    const row rows[] = {
        {"316.5", 316.5}, {"1E15", 1e15}, {"2.5E-5", 2.5e-5}, {"2.5e-5", 2.5e-5}, {"-50", -50},
        {" 7 ", 7}, {".5", 0.5}, {"5.", 5}, {"+1E+3", 1000},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"NAN", std::nullopt}, {"-INF", std::nullopt}, {"1E400", std::nullopt},
        {"0x10", std::nullopt}, {"1,5", std::nullopt}, {"1.5.2", std::nullopt}, {".", std::nullopt},
    };
    for (const row& r : rows)
        EXPECT_EQ(platform::str_to_float(r.text), r.value) << '"' << r.text << '"';

    // An exact comparison is right here because none of these values needs more than fifteen
    // digits, so nothing is lost on the way through text.
    for (double v : {316.5, -1234.125, 1e15, 2.5e-5, 123456789012345.0, 0.1})
        EXPECT_EQ(platform::str_to_float(platform::float_to_str(v)), v) << v;
}

TEST(ini_numbers, every_real_written_reads_back_as_a_number)
{
    // The largest double is about 1.7976931348623157e308. Rounded to fifteen digits it would
    // become 1.79769313486232E308, which is above the range and would be refused when read back.
    const double largest = std::numeric_limits<double>::max();
    // Fifteen digits rounded up would overflow here: they are cut instead.
    struct row { double value; const char* text; };
    // The rows surround the point where cutting matters. 1.7976931348623149e308 reaches the same
    // text by ordinary rounding down, and 1.7976931348623e308 has only fourteen digits and gets no
    // padding zero.
    const row rows[] = {
        {largest, "1.79769313486231E308"},
        {-largest, "-1.79769313486231E308"},
        {std::nextafter(largest, 0.0), "1.79769313486231E308"},
        {1.7976931348623149e308, "1.79769313486231E308"},
        {1.7976931348623e308, "1.7976931348623E308"},
    };
    for (const row& r : rows)
        EXPECT_EQ(platform::float_to_str(r.value), r.text) << r.value;

    const double reals[] = {largest, -largest, std::nextafter(largest, 0.0), 1.79769313486231e308 / 2,
                            std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(), 1e308, 9.99999999999999e307,
                            316.5, 1.0 / 3};
    // For denorm_min the tolerance itself underflows to zero, so the smallest values must come
    // back exactly.
    for (const double v : reals) {
        const auto back = platform::str_to_float(platform::float_to_str(v));
        // This has to be an ASSERT, since the next check dereferences the optional.
        ASSERT_TRUE(back) << platform::float_to_str(v);
        // Back within the fifteen digits' rounding (cutting at the top end).
        EXPECT_NEAR(*back, v, std::abs(v) * 1e-14) << platform::float_to_str(v);
    }
    // The same limit through a section and key: a result of 100, the default, would mean that the
    // stored text could not be read.
    platform::t_ini_text ini;
    ini.write_float("Top Block", "Size X", largest);
    EXPECT_EQ(ini.read_float("Top Block", "Size X", 100), 1.79769313486231e308);
}

// Covers the lookup rules on text as a person might leave it, with a repeated key, a repeated
// section, odd case and stray blanks.
TEST(ini_text, names_match_without_case_and_the_first_one_wins)
{
    const t_ini_text ini(
        "Top=1\r\n"
        "[window]\r\n"
        "  sTaTe = 2\r\n"
        "state=1\r\n"
        "[Window]\r\n"
        "X=99\r\n"
        "[Options]\r\n"
        "Titles Font Name= Times  \r\n"
        "Empty=\r\n");
    // Matches "  sTaTe = 2", ahead of the later "state=1". Blanks around the key are ignored, and
    // the one before the 2 is allowed in an integer.
    EXPECT_EQ(ini.read_integer("WINDOW", "State", 0), 2);
    EXPECT_EQ(ini.read_integer("Window", "X", 5), 5);  // only the first section counts
    EXPECT_EQ(ini.read_integer("Window", "Top", 3), 3);  // keys before any section belong to none
    // The blanks of a string value are kept, on both sides of the text.
    EXPECT_EQ(ini.read_string("options", "titles font name", "Arial"), " Times  ");
    // A key that is present with nothing after "=" gives the empty string; the default is only for
    // a missing key.
    EXPECT_EQ(ini.read_string("Options", "Empty", "Arial"), "");
    EXPECT_EQ(ini.read_string("Options", "Missing", "Arial"), "Arial");
    // The same empty value read as an integer is no number, so here the default does come back.
    EXPECT_EQ(ini.read_integer("Options", "Empty", 7), 7);
}

// A longer value is shortened on reading without any error: of 5000 bytes the first 1023 come
// back.
TEST(ini_text, strings_are_cut_at_1023_bytes)
{
    const t_ini_text ini("[S]\nK=" + std::string(5000, 'v') + "\n");
    EXPECT_EQ(ini.read_string("S", "K", ""), std::string(1023, 'v'));
}

// A boolean is a number that is not zero, so 2 and -1 are true. "no" is not a number and gives the
// default, which is why it is read once with true and once with false. Colours accept both
// hexadecimal forms: 0x00FF00 is 65280 and $FF is 255.
TEST(ini_text, booleans_and_colours_from_hand_edited_values)
{
    const t_ini_text ini(
        "[Options]\r\n"
        "Two=2\r\nNo=no\r\nMinus=-1\r\nZero=0\r\n"
        "Green=0x00FF00\r\nRed=$FF\r\nWord=green\r\n");
    EXPECT_TRUE(ini.read_bool("Options", "Two", false));
    EXPECT_TRUE(ini.read_bool("Options", "No", true));
    EXPECT_FALSE(ini.read_bool("Options", "No", false));
    EXPECT_TRUE(ini.read_bool("Options", "Minus", false));
    EXPECT_FALSE(ini.read_bool("Options", "Zero", true));
    EXPECT_EQ(ini.read_integer("Options", "Green", 65535), 65280);
    EXPECT_EQ(ini.read_integer("Options", "Red", 65535), 255);
    EXPECT_EQ(ini.read_integer("Options", "Word", 65535), 65535);
}

// The default is turned into text and back even when the key is missing, so 0.30000000000000004
// returns as exactly 0.3. A decimal comma makes the value unreadable, and 7.25 survives the trip
// unchanged.
TEST(ini_text, missing_real_goes_through_its_text_form)
{
    const t_ini_text ini("[Top Block]\r\nBad=12,5\r\n");
    EXPECT_EQ(ini.read_float("Top Block", "Missing", 0.1 + 0.2), 0.3);
    EXPECT_EQ(ini.read_float("Top Block", "Bad", 7.25), 7.25);
}

// Each row writes 9 under the given section and key. A replaced line is written afresh in the
// caller's spelling, so "  x = 1 " becomes "X=9". A new key goes after the last filled line of its
// section, and a new section goes to the end, after the last line has been given a line end if it
// lacked one. Text with only LF line ends keeps that style; an empty text starts with CRLF.
TEST(ini_text, a_write_changes_one_line_and_keeps_every_other_byte)
{
    struct row { const char* name; const char* before; const char* section; const char* key; const char* after; };
    const row rows[] = {
        {"replace keeps neighbours and odd spacing",
         "; mine\r\n[Window]\r\n  x = 1 \r\nFoo=bar\r\n\r\n[Other]\r\nX=3\r\n", "Window", "X",
         "; mine\r\n[Window]\r\nX=9\r\nFoo=bar\r\n\r\n[Other]\r\nX=3\r\n"},
        {"new key at the end of its section, before the blank line",
         "[Window]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n", "window", "X",
         "[Window]\r\nA=1\r\nX=9\r\n\r\n[Other]\r\nB=2\r\n"},
        {"new key in a section that holds nothing yet", "[Window]\r\n[Other]\r\n", "Window", "X",
         "[Window]\r\nX=9\r\n[Other]\r\n"},
        {"new section at the end of the file", "[Other]\r\nB=2\r\n", "Window", "X",
         "[Other]\r\nB=2\r\n[Window]\r\nX=9\r\n"},
        {"last line without a line end", "[Other]\r\nB=2", "Window", "X", "[Other]\r\nB=2\r\n[Window]\r\nX=9\r\n"},
        {"section at the end without a line end", "[Window]\r\nA=1", "Window", "X", "[Window]\r\nA=1\r\nX=9\r\n"},
        {"a last line ending in a bare CR", "[Window]\r\nA=1\r", "Window", "X", "[Window]\r\nA=1\r\nX=9\r\n"},
        {"a file of LF lines gets LF lines", "[Window]\nA=1\n", "Window", "X", "[Window]\nA=1\nX=9\n"},
        {"fresh file", "", "Window", "X", "[Window]\r\nX=9\r\n"},
        {"only the first of two equal sections", "[W]\r\nA=1\r\n[w]\r\nX=1\r\n", "W", "X",
         "[W]\r\nA=1\r\nX=9\r\n[w]\r\nX=1\r\n"},
    };
    for (const row& r : rows) {
        t_ini_text ini(r.before);
        ini.write_integer(r.section, r.key, 9);
        EXPECT_EQ(ini.bytes(), r.after) << r.name;
    }
}

// A value is cut at its first CR or LF. Written whole, the second one would put a "[Window]" line
// into the text, and later keys would be read as part of that section.
TEST(ini_text, a_value_with_a_line_break_cannot_break_the_file)
{
    t_ini_text ini("[Options]\r\nKept=1\r\n");
    ini.write_string("Options", "Background Bitmap File", "/home/me/odd\nname.bmp");
    ini.write_string("Options", "Titles Font Name", "Arial\r\n[Window]");
    EXPECT_EQ(ini.bytes(), "[Options]\r\nKept=1\r\nBackground Bitmap File=/home/me/odd\r\nTitles Font Name=Arial\r\n");
}

// Nothing may be remembered between calls: a change made to the file by other means has to show in
// the next read.
TEST(ini_file, each_write_rewrites_the_file_and_each_read_reads_it)
{
    test_support::t_temp_folder folder;
    const std::string path = folder.file("quillmer.ini");
    platform::t_ini_file ini(path);
    EXPECT_EQ(ini.read_integer("Window", "X", 42), 42);  // no file: the default
    ini.write_integer("Window", "X", -5);
    ini.write_bool("Options", "Hints", true);
    ini.write_float("Top Block", "Centre X", 316.5);
    ini.write_string("Options", "Titles Font Name", "Arial");
    // Sections stand in the order in which they were first written. The font name was written last
    // but joins the existing [Options], ahead of [Top Block].
    EXPECT_EQ(test_support::read_bytes(path),
              "[Window]\r\nX=-5\r\n[Options]\r\nHints=1\r\nTitles Font Name=Arial\r\n[Top Block]\r\nCentre X=316.5\r\n");
    // Replaces the file behind the object's back. The next reads must see $10 as 16 and find no
    // [Top Block] any more.
    test_support::write_bytes(path, "[window]\r\nx=$10\r\n");
    EXPECT_EQ(ini.read_integer("Window", "X", 0), 16);
    EXPECT_EQ(ini.read_float("Top Block", "Centre X", 1.5), 1.5);
}

TEST(ini_file, a_failed_write_names_the_file_and_keeps_it)
{
    test_support::t_temp_folder folder;
    // A folder in the place of the file cannot be read or replaced.
    const std::string path = folder.file("quillmer.ini");
    std::filesystem::create_directory(path);
    platform::t_ini_file ini(path);
    // Reading is forgiving where writing is not: an unreadable file gives the default without an
    // exception.
    EXPECT_EQ(ini.read_integer("Window", "X", 42), 42);
    try {
        ini.write_integer("Window", "X", 1);
        // Reached only if the write did not throw. It records the failure and lets the remaining
        // checks run.
        ADD_FAILURE() << "no error";
    } catch (const platform::t_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The folder itself is the one entry, so the failed write left no temporary file beside it.
    EXPECT_EQ(folder.entry_count(), 1);
}

}  // namespace
