/*
 * Turns text into its letter-spaced form and back into plain words by counting the blanks between
 * letters; blanks at either end are lost on the way back.
 */
#include "settings/version.h"

namespace settings {

std::string letter_spaced(const std::string& words)
{
    std::string out;
    for (char c : words) {
        if (!out.empty())
            out += ' ';
        // One separator, these two blanks and the next separator make the gap of four.
        out += c == ' ' ? std::string("  ") : std::string(1, c);
    }
    return out;
}

std::string spaced_words(const std::string& spaced)
{
    std::string out;
    size_t i = 0;
    while (i < spaced.size()) {
        if (spaced[i] != ' ') {
            out += spaced[i++];
            continue;
        }
        size_t run = 0;
        while (i < spaced.size() && spaced[i] == ' ') {
            ++run;
            ++i;
        }
        // A lone space only parts letters; a wider one parts words.
        if (run > 1 && !out.empty() && i < spaced.size())
            out += ' ';
    }
    return out;
}

}  // namespace settings
