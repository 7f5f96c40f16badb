#pragma once
// Initialisation files: sections of "key=value" lines. Section and key names
// match without regard to letter case; writing a key replaces its line or
// appends it to its section (the section to the end of the file), and every
// other line, known or not, keeps its bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Integer text as the run-time library converts it: optional leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$",
// "0x" or "0X". Nothing may follow. Decimal values must fit 32 signed bits;
// hexadecimal ones may use all 32 bits and wrap (so "$FFFFFFFF" is -1).
std::optional<int32_t> str_to_int(std::string_view text);

// Reals in the shortest general form with at most 15 significant digits and
// "." as the decimal point: 316, 316.5, -50, 1E15, 2.5E-5.
std::string float_to_str(double value);
// Either form of float_to_str, with optional sign and blanks around it;
// nothing that is not a finite real.
std::optional<double> str_to_float(std::string_view text);

// The text of an initialisation file held in memory. Reads and writes follow
// the file's rules; bytes() is what the file would hold after the writes.
class t_ini_text {
public:
    t_ini_text() = default;
    explicit t_ini_text(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& bytes() const { return bytes_; }

    // The whole value after "=", cut to max_string_length bytes; nothing when
    // the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // A value ends before its first CR or LF, which no line can hold.
    void set_value(std::string_view section, std::string_view key, std::string_view value);

    std::string read_string(std::string_view section, std::string_view key, std::string_view fallback) const;
    int32_t read_integer(std::string_view section, std::string_view key, int32_t fallback) const;
    bool read_bool(std::string_view section, std::string_view key, bool fallback) const;
    // A missing key gives the text form of the fallback read back, so that a
    // default and a saved value go through the same rounding.
    double read_float(std::string_view section, std::string_view key, double fallback) const;

    void write_string(std::string_view section, std::string_view key, std::string_view value);
    void write_integer(std::string_view section, std::string_view key, int64_t value);
    void write_bool(std::string_view section, std::string_view key, bool value);
    void write_float(std::string_view section, std::string_view key, double value);

    static constexpr size_t max_string_length = 1023;

private:
    std::string bytes_;
};

// An initialisation file on disk, one key at a time: every read reads the
// file afresh (a file that is missing or cannot be read gives the defaults),
// every write rewrites it whole and atomically. A write that fails raises
// t_error("Unable to write to " + path) and leaves the old file as it was.
class t_ini_file {
public:
    explicit t_ini_file(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    std::string read_string(std::string_view section, std::string_view key, std::string_view fallback) const;
    int32_t read_integer(std::string_view section, std::string_view key, int32_t fallback) const;
    bool read_bool(std::string_view section, std::string_view key, bool fallback) const;
    double read_float(std::string_view section, std::string_view key, double fallback) const;

    void write_string(std::string_view section, std::string_view key, std::string_view value);
    void write_integer(std::string_view section, std::string_view key, int64_t value);
    void write_bool(std::string_view section, std::string_view key, bool value);
    void write_float(std::string_view section, std::string_view key, double value);

    // The file as it stands, for reading: empty when missing or unreadable.
    t_ini_text load_for_reading() const;
    // The file as it stands, for changing: empty when missing, an error when
    // it exists but cannot be read (so that it is never replaced blindly).
    t_ini_text load_for_writing() const;
    // Puts the whole text in place of the file, atomically.
    void store(const t_ini_text& text) const;

private:
    // One key written: the file read, changed and put back whole.
    template <class t_change>
    void update(t_change&& change)
    {
        t_ini_text text = load_for_writing();
        change(text);
        store(text);
    }

    std::string path_;
};

std::string unable_to_write_text(const std::string& path);

}  // namespace platform
