// Any bytes as an initialisation file: every read gives a value or the
// default, and a write changes that one key and nothing a later read of any
// other key can see.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini_file.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

const char* const sections[] = {"Window", "Options", "Top Block", "Mine"};
const char* const keys[] = {"State", "X", "Size X", "Hints", "Block Colour", "Titles Font Name", "Centre X", "Other"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the key to write, the rest is the file.
    if (size == 0)
        return 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::t_ini_text ini(file);
    for (const char* s : sections)
        for (const char* k : keys) {
            const auto v = ini.value(s, k);
            check(!v || v->size() <= platform::t_ini_text::max_string_length);
            ini.read_integer(s, k, 7);
            ini.read_bool(s, k, true);
            check(std::isfinite(ini.read_float(s, k, 1.5)));
        }

    const char* section = sections[data[0] % 4];
    const char* key = keys[(data[0] / 4) % 8];
    platform::t_ini_text changed = ini;
    changed.write_integer(section, key, -42);
    check(changed.read_integer(section, key, 0) == -42);
    for (const char* s : sections)
        for (const char* k : keys)
            if (std::string(s) != section || std::string(k) != key)
                check(changed.value(s, k) == ini.value(s, k));
    // Writing the same again changes no byte.
    platform::t_ini_text again = changed;
    again.write_integer(section, key, -42);
    check(again.bytes() == changed.bytes());
    return 0;
}
