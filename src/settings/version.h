#pragma once
// The program's version, as About shows it and as `--version` prints it.
#include <string>

namespace settings {

inline constexpr const char* program_version = "1.00";

// "Version 1.00" as About shows it: a space between letters, four between
// words.
std::string letter_spaced(const std::string& words);

// The words of a letter-spaced text, for those who read it out: single spaces
// between letters go, a wider gap stays one space.
std::string spaced_words(const std::string& spaced);

}  // namespace settings
