/*
 * Reads and writes INI settings by editing the text in place, so that other lines, their order and
 * their line ends stay as they are. Each lookup or change splits the text into lines and asks
 * locate for the key; the typed readers and writers add the conversion between numbers and text.
 * The file class loads the file afresh for each read. A file that cannot be read gives the
 * caller's fallbacks on reading but an error on writing.
 */
#include "platform/ini_file.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/error.h"
#include "platform/text_file.h"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A CR is cut at the end only. The result is a view into the text passed in and must not outlive
// it.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, whatever the locale; names with other letters match only when those
// bytes are equal.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One line of the file: [begin, end) without its LF; content_end also leaves
// out a CR before the LF.
struct t_line {
    // Offsets rather than views, because set_value needs positions at which to replace and insert.
    size_t begin;
    size_t end;
    size_t content_end;
    bool has_newline;
};

std::vector<t_line> split_lines(const std::string& bytes)
{
    std::vector<t_line> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t lf = bytes.find('\n', pos);
        const size_t end = lf == std::string::npos ? bytes.size() : lf;
        size_t content_end = end;
        // The first test keeps an LF at the very start from indexing before the text. A last line
        // without LF loses its CR here too, which line_completion allows for.
        if (content_end > pos && bytes[content_end - 1] == '\r')
            --content_end;
        lines.push_back({pos, end, content_end, lf != std::string::npos});
        pos = lf == std::string::npos ? bytes.size() : lf + 1;
    }
    return lines;
}

std::string_view content(const std::string& bytes, const t_line& line)
{
    return std::string_view(bytes).substr(line.begin, line.content_end - line.begin);
}

// The section name of a header line "[name]", if the line is one.
std::optional<std::string_view> section_name(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // Whatever follows the first "]" is ignored. Without a "]" the line is no header and does not
    // end the section before it.
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

// The value keeps its blanks, so that strings come back exactly as written; the number readers
// trim for themselves. Both members are views into the file's text.
struct t_key_line {
    std::string_view key;
    std::string_view value;
};

std::optional<t_key_line> key_line(std::string_view line)
{
    // The first "=" divides, so "a=b=c" has the key a and the value "b=c". A leading ";" has no
    // special meaning: ";a=1" has the key ";a".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return t_key_line{trimmed(line.substr(0, equals)), line.substr(equals + 1)};
}

// Where the key's line is, or where the section ends, in the first section
// of that name.
struct t_place {
    bool section_found = false;
    std::optional<size_t> key_line;      // index into the lines
    std::optional<size_t> last_content;  // last non-blank line of the section, header included
};

// One pass over the lines, ending at the key or at the header after the section. Without the key,
// last_content tells set_value where a new line belongs.
t_place locate(const std::string& bytes, const std::vector<t_line>& lines, std::string_view section,
               std::string_view key)
{
    t_place place;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = content(bytes, lines[i]);
        if (const auto name = section_name(text)) {
            // A second header of the same name ends the section as well, so keys below it are not
            // found.
            if (inside)
                break;
            if (same_name(*name, section)) {
                inside = true;
                place.section_found = true;
                place.last_content = i;
            }
            continue;
        }
        if (!inside)
            continue;
        // Blank lines at the section's end do not count, so a new key goes above the gap before
        // the next header.
        if (!trimmed(text).empty())
            place.last_content = i;
        if (const auto kl = key_line(text); kl && same_name(kl->key, key)) {
            place.key_line = i;
            return place;
        }
    }
    return place;
}

// New lines follow the file's own line ends; a fresh file gets CR LF.
std::string_view line_end_of(const std::string& bytes)
{
    const size_t lf = bytes.find('\n');
    // The first LF decides for the whole file, even if later lines end differently.
    if (lf != std::string::npos && (lf == 0 || bytes[lf - 1] != '\r'))
        return "\n";
    return "\r\n";
}

// Ends a last line that has no LF; a CR already there becomes part of the
// line end, so that the line reads the same before and after.
std::string_view line_completion(const std::string& bytes, std::string_view eol)
{
    // The text must not be empty, since back() needs a byte; both uses in set_value make sure of
    // that.
    return bytes.back() == '\r' ? std::string_view("\n") : eol;
}

}  // namespace

// Takes leading blanks, one sign, then decimal digits or hex digits after "$" or "0x", up to the
// very end. A trailing blank makes it fail, which is why read_integer trims first.
std::optional<int32_t> str_to_int(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix alone is no number: "0x" fails here, while "0" goes on as a decimal.
    if (i == text.size())
        return std::nullopt;
    uint64_t value = 0;
    // Hex may fill all 32 bits, so "$FFFFFFFF" gives -1; decimals keep to the signed range, which
    // reaches one further below zero.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < text.size(); ++i) {
        const int digit = hex ? hex_digit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Tested after each digit, so that value cannot overflow its 64 bits however long the text
        // is.
        if (value > limit)
            return std::nullopt;
    }
    // Negated as unsigned, where wrapping is defined: "-2147483648" becomes 0x80000000, which the
    // cast turns into the smallest int32_t.
    const auto bits = static_cast<uint32_t>(negative ? (0 - value) : value);
    return static_cast<int32_t>(bits);
}

// Formats the value in scientific form first, takes digits and exponent out of that, and lays them
// out anew with "." as the decimal point in every locale. So 0.1 + 0.2 is written as 0.3.
std::string float_to_str(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Holds for negative zero too, which loses its sign.
    if (value == 0)
        return "0";
    // Fifteen significant digits, rounded once; the form follows from the
    // exponent after rounding, so 999999999999999.9 becomes 1E15. Near the
    // largest real, rounding up would give a number beyond it that reads
    // back as none: there the digits are cut instead (toward zero).
    char buffer[64];
    // The 14 counts the digits after the point; with the one before it they make fifteen.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    double again = 0;
    const auto back = std::from_chars(buffer, result.ptr, again);
    // The largest double would round to 1.79769313486232E308, which is out of range; cut instead,
    // it ends in 231 and reads back.
    if (back.ec == std::errc::result_out_of_range || std::isinf(again)) {
        // Forty digits are exact enough that cutting them at fifteen is
        // cutting the value itself.
        char exact[96];
        const auto long_form = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 39);
        const std::string_view digits(exact, static_cast<size_t>(long_form.ptr - exact));
        const size_t mantissa_end = digits.find('.') + 15;  // sign, first digit, ".", 14 more
        const std::string cut = std::string(digits.substr(0, mantissa_end)) + std::string(digits.substr(digits.find('e')));
        const size_t n = cut.copy(buffer, sizeof buffer);
        result.ptr = buffer + n;
    }
    const std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
    const bool negative = sci.front() == '-';
    const std::string_view body = negative ? sci.substr(1) : sci;
    const size_t e = body.find('e');
    // For 1500 the form is 1.50000000000000e+03: the point is skipped, the exponent is 3, and
    // cutting the zeros leaves the digits 15.
    std::string digits;
    digits += body[0];
    digits += body.substr(2, e - 2);
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(body.data() + e + 1 + (body[e + 1] == '+' ? 1 : 0), body.data() + body.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    // 0.0001 has the exponent -4 and stays plain, while 0.00001 becomes 1E-5.
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0.";
        // 0.0015 has the exponent -3, which gives two zeros before the digits 15.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // The places before the point: 12.5 has two and is split after the 12; 1500 has four and
        // its digits 15 are filled up with two zeros.
        const auto whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
    }
    return out;
}

// Checks the form by hand and leaves only the conversion to from_chars, so that the accepted texts
// are exactly those tested here.
std::optional<double> str_to_float(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    // The sign is put back at the end, since from_chars refuses a plus. A second sign meets the
    // digit test and fails.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only the plain and the exponent forms: no "inf", "nan" or hex reals.
    size_t i = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent_digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return std::nullopt;
    }
    // Anything left over, such as a unit or a decimal comma, makes the whole text no number.
    if (i != text.size())
        return std::nullopt;
    std::string plain(text);
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number too large for a double, such as 1e999, counts as none.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::string> t_ini_text::value(std::string_view section, std::string_view key) const
{
    const auto lines = split_lines(bytes_);
    const t_place place = locate(bytes_, lines, section, key);
    // Only a missing key gives nothing; a line "key=" gives an empty string.
    if (!place.key_line)
        return std::nullopt;
    // locate chose this line by means of key_line, so the result is there.
    const std::string_view v = key_line(content(bytes_, lines[*place.key_line]))->value;
    // A longer value is cut in the copy handed out, not in the file.
    return std::string(v.substr(0, max_string_length));
}

// Replaces the key's line, or adds one at the end of its section, or appends a new section. The
// offsets in lines hold only until bytes_ changes, so each branch makes one change and is done.
void t_ini_text::set_value(std::string_view section, std::string_view key, std::string_view value)
{
    const auto lines = split_lines(bytes_);
    const t_place place = locate(bytes_, lines, section, key);
    const std::string_view eol = line_end_of(bytes_);
    // A value is one line: a CR or LF in it would start a line of its own
    // that stays in the file for good, so the value ends there.
    value = value.substr(0, value.find_first_of("\r\n"));
    std::string line;
    line.append(key).append("=").append(value);
    if (place.key_line) {
        const t_line& old = lines[*place.key_line];
        // Stops at content_end, so the line keeps its own line end. The key takes on the caller's
        // spelling.
        bytes_.replace(old.begin, old.content_end - old.begin, line);
        return;
    }
    if (place.section_found) {
        // last_content is set whenever the section is found, since the header itself counts.
        const t_line& after = lines[*place.last_content];
        std::string insert;
        // A file that ends in "[a]" without LF gets that line ended first, or the new key would
        // join the header.
        if (!after.has_newline)
            insert.append(line_completion(bytes_, eol));
        insert.append(line).append(eol);
        // One past the LF is the start of the next line; without an LF, end is the end of the
        // text.
        bytes_.insert(after.has_newline ? after.end + 1 : after.end, insert);
        return;
    }
    // An unfinished last line would otherwise run into the new header and hide it.
    if (!bytes_.empty() && bytes_.back() != '\n')
        bytes_.append(line_completion(bytes_, eol));
    bytes_.append("[").append(section).append("]").append(eol).append(line).append(eol);
}

std::string t_ini_text::read_string(std::string_view section, std::string_view key, std::string_view fallback) const
{
    if (auto v = value(section, key))
        return *v;
    return std::string(fallback);
}

int32_t t_ini_text::read_integer(std::string_view section, std::string_view key, int32_t fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    // A value that is no integer, or lies beyond 32 bits, gives the fallback like a missing key.
    return str_to_int(trimmed(*v)).value_or(fallback);
}

bool t_ini_text::read_bool(std::string_view section, std::string_view key, bool fallback) const
{
    // Any number but 0 is true; a word such as "true" is no integer and gives the fallback.
    return read_integer(section, key, fallback ? 1 : 0) != 0;
}

double t_ini_text::read_float(std::string_view section, std::string_view key, double fallback) const
{
    // For a missing key the fallback itself goes through text, so it comes back rounded to fifteen
    // digits, as if it had been stored and read.
    const std::string text = read_string(section, key, float_to_str(fallback));
    if (const auto v = str_to_float(text))
        return *v;
    // A present value that is no real: the caller's default, unrounded.
    return fallback;
}

void t_ini_text::write_string(std::string_view section, std::string_view key, std::string_view value)
{
    set_value(section, key, value);
}

void t_ini_text::write_integer(std::string_view section, std::string_view key, int64_t value)
{
    set_value(section, key, std::to_string(value));
}

void t_ini_text::write_bool(std::string_view section, std::string_view key, bool value)
{
    set_value(section, key, value ? "1" : "0");
}

void t_ini_text::write_float(std::string_view section, std::string_view key, double value)
{
    set_value(section, key, float_to_str(value));
}

std::string unable_to_write_text(const std::string& path)
{
    return "Unable to write to " + path;
}

// A file that cannot be read counts as empty, so every reader returns its fallback and the user
// sees no error.
t_ini_text t_ini_file::load_for_reading() const
{
    try {
        return t_ini_text(read_file_if_exists(path_).value_or(std::string()));
    } catch (const t_error&) {
        return t_ini_text();
    }
}

// Here a failed read must stop the change: going on with an empty text would let store replace all
// settings with the new one. A missing file is no failure and starts empty.
t_ini_text t_ini_file::load_for_writing() const
{
    try {
        return t_ini_text(read_file_if_exists(path_).value_or(std::string()));
    } catch (const t_error&) {
        throw t_error(unable_to_write_text(path_));
    }
}

void t_ini_file::store(const t_ini_text& text) const
{
    try {
        write_file_atomically(path_, text.bytes());
    } catch (const t_error&) {
        // Replaces the cause with a text that names the path, the same for a failed load and a
        // failed store.
        throw t_error(unable_to_write_text(path_));
    }
}

// Each call loads the file again, so it sees changes made on disk since the last one, at the cost
// of one load per key.
std::string t_ini_file::read_string(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return load_for_reading().read_string(section, key, fallback);
}

int32_t t_ini_file::read_integer(std::string_view section, std::string_view key, int32_t fallback) const
{
    return load_for_reading().read_integer(section, key, fallback);
}

bool t_ini_file::read_bool(std::string_view section, std::string_view key, bool fallback) const
{
    return load_for_reading().read_bool(section, key, fallback);
}

double t_ini_file::read_float(std::string_view section, std::string_view key, double fallback) const
{
    return load_for_reading().read_float(section, key, fallback);
}

// The four writers differ only in the change they hand to update; t_ini_text decides the written
// form.
void t_ini_file::write_string(std::string_view section, std::string_view key, std::string_view value)
{
    update([&](t_ini_text& text) { text.write_string(section, key, value); });
}

void t_ini_file::write_integer(std::string_view section, std::string_view key, int64_t value)
{
    update([&](t_ini_text& text) { text.write_integer(section, key, value); });
}

void t_ini_file::write_bool(std::string_view section, std::string_view key, bool value)
{
    update([&](t_ini_text& text) { text.write_bool(section, key, value); });
}

void t_ini_file::write_float(std::string_view section, std::string_view key, double value)
{
    update([&](t_ini_text& text) { text.write_float(section, key, value); });
}

}  // namespace platform
