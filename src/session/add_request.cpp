/*
 * Writes and reads the one-line add request and its reply. The asking side goes from
 * add_request_line through exchange to answer_of_reply, and the window's side uses add_of_request
 * and refused_reply. Both directions share encoded and decoded, so the free text holds no space or
 * newline that could split a line.
 */
#include "session/add_request.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "session/instance_socket.h"

namespace session {

namespace {

constexpr const char* plain_rule = "-";
constexpr const char* refused_word = "refused ";
constexpr size_t longest_reply = 4096;

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

std::string encoded(const std::string& text)
{
    std::string out;
    // The byte has to be unsigned: a negative char would be widened by %02X to eight digits and
    // cut off by the four-byte buffer, which fits just the percent sign, two digits and the
    // terminating null.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Reads upper case digits alone, as encoded writes them; "%c3" is therefore refused by decoded.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (unreserved(c)) {
            out += char(c);
            continue;
        }
        // Both digits must lie inside the text: for "%4" at i = 0, i + 2 equals the size 2 and the
        // text is refused. "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (c != '%' || i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0)
            return std::nullopt;
        out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
        i += 2;
    }
    return out;
}

// Accepts bytes 0x21 to 0x7E, so control characters and raw non-ASCII bytes are refused before the
// fields are parsed.
bool plain_word(const std::string& word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

std::optional<calendar::t_block_key> key_of(const std::string& fields)
{
    int v[5];
    char tail = 0;
    // The trailing %c catches anything after the fifth number: "2027,3,23,10,0" converts 5 fields,
    // "2027,3,23,10,0x" converts 6 and is refused. This checks the form alone, not whether the
    // numbers make a real date.
    if (std::sscanf(fields.c_str(), "%d,%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &v[4], &tail) != 5)
        return std::nullopt;
    return calendar::t_block_key{v[0], v[1], v[2], v[3], v[4]};
}

}  // namespace

std::string add_request_line(const t_add_request& r)
{
    const calendar::t_block_key& k = r.key;
    return std::string(add_request_word) + std::to_string(k.yr) + "," + std::to_string(k.mth) + "," +
           std::to_string(k.day) + "," + std::to_string(k.hr) + "," + std::to_string(k.qtr_hr) + " " +
           (r.rule.empty() ? plain_rule : r.rule) + " " + encoded(r.text) + "\n";
}

std::optional<t_add_request> add_of_request(const std::string& line)
{
    const std::string word = add_request_word;
    if (line.size() > longest_add_request || line.rfind(word, 0) != 0 || line.back() != '\n')
        return std::nullopt;
    std::vector<std::string> parts;
    std::istringstream words(line.substr(word.size(), line.size() - word.size() - 1));
    // Two spaces in a row produce an empty part, which plain_word refuses. With an empty text
    // nothing follows the last space, so there are two parts instead of three and the line is
    // refused.
    for (std::string part; std::getline(words, part, ' ');)
        parts.push_back(part);
    if (parts.size() != 3 || !plain_word(parts[0]) || !plain_word(parts[1]) || !plain_word(parts[2]))
        return std::nullopt;
    const auto key = key_of(parts[0]);
    const auto text = decoded(parts[2]);
    if (!key || !text)
        return std::nullopt;
    return t_add_request{*key, parts[1] == plain_rule ? std::string() : parts[1], *text};
}

std::string refused_reply(const std::string& reason) { return refused_word + encoded(reason) + "\n"; }

t_add_answer answer_of_reply(const std::optional<std::string>& reply)
{
    t_add_answer answer;
    // A reply without its closing newline may have been cut short, so it counts as no answer.
    if (!reply || reply->empty() || reply->back() != '\n')
        return answer;
    answer.answered = true;
    const std::string line = reply->substr(0, reply->size() - 1);
    // forward_reply is compared with its newline, which was taken off above.
    if (line + "\n" == forward_reply) {
        answer.added = true;
    } else if (line.rfind(refused_word, 0) == 0) {
        // A reason that can't be decoded still counts as a refusal, with a general word in its
        // place.
        answer.reason = decoded(line.substr(std::string(refused_word).size())).value_or("refused");
    } else {
        answer.reason = "an answer this command does not read";
    }
    return answer;
}

t_add_answer ask_window_to_add(const std::string& socket_path, const t_add_request& request)
{
    return answer_of_reply(exchange(socket_path, add_request_line(request), add_timeout_ms, longest_reply));
}

}  // namespace session
