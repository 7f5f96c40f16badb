#include "ical/ical_parse.h"

#include <cctype>
#include <string>
#include <vector>

#include "ical/quiet_stderr.h"
#include "platform/error.h"

namespace ical {

namespace {

bool starts_with_ignoring_case(std::string_view line, std::string_view head)
{
    if (line.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != head[i])
            return false;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the value starts: after the first colon outside a quoted parameter.
size_t value_start(std::string_view line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i + 1;
    }
    return std::string_view::npos;
}

// A SUMMARY line whose value begins or ends with blanks gets their counts
// as a parameter, as libical drops them.
void mark_summary_blanks(std::string& line)
{
    if (!starts_with_ignoring_case(line, "SUMMARY") || line.size() < 8 || (line[7] != ':' && line[7] != ';'))
        return;
    const size_t at = value_start(line);
    if (at == std::string::npos)
        return;
    size_t lead = 0, trail = 0;
    while (at + lead < line.size() && is_blank(line[at + lead]))
        ++lead;
    while (trail < line.size() - at - lead && is_blank(line[line.size() - 1 - trail]))
        ++trail;
    if (lead == 0 && trail == 0)
        return;
    const std::string blanks = line.substr(at, lead) + "|" + line.substr(line.size() - trail);
    std::string encoded;
    for (char c : blanks)
        encoded += c == '\t' ? 't' : c == ' ' ? 's' : '|';
    line.insert(at - 1, std::string(";") + summary_blanks_parameter + "=" + encoded);
}

// Each unfolded content line: a CR LF (or a lone LF) followed by a blank
// continues the line.
template <typename F>
void for_each_line(std::string_view bytes, F&& take)
{
    std::string line;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t end = bytes.find('\n', i);
        const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        size_t stop = end;
        if (stop > i && bytes[stop - 1] == '\r')
            --stop;
        line.append(bytes.substr(i, stop - i));
        i = next;
        if (i < bytes.size() && is_blank(bytes[i])) {
            ++i;
            continue;
        }
        take(line);
        line.clear();
    }
    if (!line.empty())
        take(line);
}

}  // namespace

t_component_ptr parse_ical(std::string_view bytes)
{
    const t_quiet_stderr quiet;
    icalparser* parser = icalparser_new();
    std::vector<icalcomponent*> roots;
    std::vector<std::string> open;  // the components begun and not yet ended
    const auto add = [&](std::string& line) {
        if (icalcomponent* done = icalparser_add_line(parser, line.data()))
            roots.push_back(done);
    };
    try {
        for_each_line(bytes, [&](std::string& line) {
            if (starts_with_ignoring_case(line, "BEGIN:")) {
                open.push_back(line.substr(6));
                if (open.size() > static_cast<size_t>(max_component_depth))
                    throw platform::t_error("not read: its components are nested more than " +
                                            std::to_string(max_component_depth) + " deep");
            } else if (starts_with_ignoring_case(line, "END:") && !open.empty()) {
                open.pop_back();
            }
            mark_summary_blanks(line);
            add(line);
        });
        // A file cut short: what was read so far still counts.
        while (!open.empty()) {
            std::string end = "END:" + open.back();
            open.pop_back();
            add(end);
        }
    } catch (...) {
        for (icalcomponent* c : roots)
            icalcomponent_free(c);
        icalparser_free(parser);
        throw;
    }
    icalparser_free(parser);
    if (roots.size() <= 1)
        return t_component_ptr(roots.empty() ? nullptr : roots.front());
    // Several calendars in one file, held as libical holds them.
    icalcomponent* all = icalcomponent_new(ICAL_XROOT_COMPONENT);
    for (icalcomponent* c : roots)
        icalcomponent_add_component(all, c);
    return t_component_ptr(all);
}

const char* raw_summary(icalcomponent* event, std::string& storage)
{
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY);
    if (p == nullptr)
        return nullptr;
    const char* text = icalproperty_get_summary(p);
    if (text == nullptr || *text == '\0')
        return text;
    const char* blanks = nullptr;
    for (icalparameter* q = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); q;
         q = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER)) {
        const char* name = icalparameter_get_xname(q);
        if (name != nullptr && std::string_view(name) == summary_blanks_parameter)
            blanks = icalparameter_get_xvalue(q);
    }
    if (blanks == nullptr)
        return text;
    const std::string_view marks(blanks);
    const size_t bar = marks.find('|');
    if (bar == std::string_view::npos)
        return text;
    const auto spelled = [](std::string_view m) {
        std::string out;
        for (char c : m)
            out += c == 't' ? '\t' : ' ';
        return out;
    };
    storage = spelled(marks.substr(0, bar)) + text + spelled(marks.substr(bar + 1));
    return storage.c_str();
}

}  // namespace ical
