/*
 * Turns iCalendar text into libical components in two stages. A scan passes once over the content
 * lines, notes the byte ranges of events and copies calendar properties and time zones into small
 * texts, each parsed into a calendar without events once its end is reached. The parsing routine
 * serves those texts and single components alike: it unfolds the lines and feeds them to libical
 * one by one. On the way, a SUMMARY with blanks around its value gets a parameter that spells
 * them, and the summary reader puts them back from it, so the two must change together.
 */
#include "ical/ical_parse.h"

#include <cctype>
#include <limits>
#include <optional>
#include <string>

#include "ical/content_lines.h"
#include "platform/error.h"

namespace ical {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the value starts: after the first colon outside a quoted parameter.
size_t value_start(std::string_view line)
{
    // A colon inside quotes belongs to a parameter: in SUMMARY;ALTREP="cid:1":Hi the value starts
    // at Hi. A quote that is never closed gives npos, and the caller then leaves the line alone.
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
    // The size is tested before line[7] is read, and that character must end the name, so a longer
    // property name beginning with SUMMARY is passed over.
    if (!starts_with_ignoring_case(line, "SUMMARY") || line.size() < 8 || (line[7] != ':' && line[7] != ';'))
        return;
    const size_t at = value_start(line);
    if (at == std::string::npos)
        return;
    size_t lead = 0, trail = 0;
    while (at + lead < line.size() && is_blank(line[at + lead]))
        ++lead;
    // The bound leaves out what lead has counted, so a value of blanks alone has them counted
    // once, as leading.
    while (trail < line.size() - at - lead && is_blank(line[line.size() - 1 - trail]))
        ++trail;
    if (lead == 0 && trail == 0)
        return;
    const std::string blanks = line.substr(at, lead) + "|" + line.substr(line.size() - trail);
    std::string encoded;
    for (char c : blanks)
        encoded += c == '\t' ? 't' : c == ' ' ? 's' : '|';
    // The colon stands at at - 1, so the parameter goes in after any others. "SUMMARY:  Hi " has
    // at 8, lead 2 and trail 1, and its parameter value becomes ss|s.
    line.insert(at - 1, std::string(";") + summary_blanks_parameter + "=" + encoded);
}

// The component a BEGIN or END line names, in capitals and without blanks.
std::string component_name(std::string_view line, size_t head)
{
    std::string name;
    for (char c : line.substr(head))
        if (!is_blank(c))
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// A calendar without its events, written out again as text to be parsed
// when the scan has passed its end.
struct t_shell {
    // The slot in out_.calendars that finish() fills; events refer to their calendar by the same
    // number.
    uint32_t index;
    std::string text = "BEGIN:VCALENDAR\r\n";
};

class t_scan {
public:
    // Good for one run: run() moves the layout out at its end.
    explicit t_scan(std::string_view text) : text_(text), lines_(text) {}

    t_ical_layout run()
    {
        while (lines_.next()) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(lines_.first())));
            // Only lines starting with B or E are unfolded, so a SUMMARY of megabytes is never
            // built as a string here. Others among them, such as EXDATE, fall through to
            // property().
            if (c == 'B' || c == 'E') {
                lines_.unfolded(line_);
                if (starts_with_ignoring_case(line_, "BEGIN:")) {
                    begin(component_name(line_, 6));
                    continue;
                }
                if (starts_with_ignoring_case(line_, "END:")) {
                    end();
                    continue;
                }
            }
            property();
        }
        // A file cut short: what was read so far still counts.
        if (event_depth_ > 0)
            add_event(text_.size());
        finish(calendar_);
        finish(loose_);
        return std::move(out_);
    }

private:
    std::string_view raw() const { return text_.substr(lines_.begin(), lines_.end() - lines_.begin()); }

    void copy_to(t_shell& shell)
    {
        shell.text.append(raw());
        // The last line of a file may have no line end; without one the END line added by finish()
        // would run into it.
        if (shell.text.back() != '\n' && shell.text.back() != '\r')
            shell.text += "\r\n";
    }

    t_shell& shell_for(size_t depth)
    {
        // The caller lets a depth above 1 through only with calendar_ set. Components outside a
        // calendar share one slot, made when the first of them is met.
        if (depth > 1)
            return *calendar_;
        if (!loose_)
            loose_ = t_shell{new_slot()};
        return *loose_;
    }

    void add_event(size_t end)
    {
        // The span keeps its length in 32 bits, so a longer event is refused rather than cut by
        // the cast below.
        if (end - event_begin_ > std::numeric_limits<uint32_t>::max())
            throw platform::t_error("not read: it holds an event of more than 4 GB");
        out_.events.push_back({event_begin_, static_cast<uint32_t>(end - event_begin_), event_calendar_});
    }

    uint32_t new_slot()
    {
        out_.calendars.emplace_back();
        return static_cast<uint32_t>(out_.calendars.size() - 1);
    }

    void begin(std::string name)
    {
        open_.push_back(name);
        // Tested before the early returns, so that components inside an event count too, although
        // they reach libical only when the event is parsed later.
        if (open_.size() > static_cast<size_t>(max_component_depth))
            throw platform::t_error("not read: its components are nested more than " +
                                    std::to_string(max_component_depth) + " deep");
        if (name == "VEVENT")
            ++out_.event_lines;
        const size_t depth = open_.size();
        // What is nested in an event, such as a VALARM, lies within its span and needs only its
        // depth followed.
        if (event_depth_ > 0)
            return;
        if (copy_depth_ > 0) {
            copy_to(*copy_);
            return;
        }
        if (depth == 1 && name == "VCALENDAR") {
            finish(calendar_);
            calendar_ = t_shell{new_slot()};
            out_.holds_calendar = true;
            return;
        }
        const bool in_calendar = depth == 2 && calendar_ && open_.front() == "VCALENDAR";
        if (depth != 1 && !in_calendar)
            return;
        const bool item = name == "VEVENT" || name == "VTODO" || name == "VJOURNAL";
        if (!item && name != "VTIMEZONE")
            return;
        t_shell& shell = shell_for(depth);
        if (name == "VEVENT") {
            event_depth_ = depth;
            event_begin_ = lines_.begin();
            event_calendar_ = shell.index;
        } else if (name == "VTIMEZONE") {
            copy_depth_ = depth;
            copy_ = &shell;
            copy_to(shell);
        } else {
            ++out_.to_dos_and_journals;
        }
        if (item)
            out_.holds_calendar = true;
    }

    void end()
    {
        // An END closes the innermost component whatever name it gives. With VCALENDAR, VEVENT and
        // VALARM open, the first END has depth 3 and is only popped; the next has depth 2, equal
        // to event_depth_, and ends the event with its own line included.
        const size_t depth = open_.size();
        if (depth == 0)
            return;  // an END without its BEGIN
        open_.pop_back();
        if (event_depth_ > 0) {
            if (depth == event_depth_) {
                add_event(lines_.end());
                event_depth_ = 0;
            }
            return;
        }
        if (copy_depth_ > 0) {
            copy_to(*copy_);
            if (depth == copy_depth_)
                copy_depth_ = 0;
            return;
        }
        if (depth == 1 && calendar_ && open_.empty())
            finish(calendar_);
    }

    // A property of the calendar itself, or a line of a VTIMEZONE.
    void property()
    {
        if (event_depth_ > 0)
            return;
        if (copy_depth_ > 0)
            copy_to(*copy_);
        else if (calendar_ && open_.size() == 1)
            copy_to(*calendar_);
    }

    void finish(std::optional<t_shell>& shell)
    {
        if (!shell)
            return;
        // If the file was cut inside a VTIMEZONE, this END closes that one, and parse_component()
        // adds another for the VCALENDAR still open.
        shell->text += "END:VCALENDAR\r\n";
        t_component_ptr calendar = parse_component(shell->text);
        // A shell that cannot be parsed becomes an empty calendar, so the slot its events point to
        // is not left null.
        if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
            calendar.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        out_.calendars[shell->index] = std::move(calendar);
        if (copy_ == &*shell)
            copy_depth_ = 0;
        shell.reset();
    }

    // A view only: the caller's bytes must outlive the scan, and the event spans are offsets into
    // them.
    std::string_view text_;
    t_line_cursor lines_;
    std::string line_;
    std::vector<std::string> open_;  // the components begun and not yet ended
    t_ical_layout out_;
    std::optional<t_shell> calendar_;  // the VCALENDAR being read
    std::optional<t_shell> loose_;     // the components outside any VCALENDAR
    size_t event_depth_ = 0;           // the depth of the VEVENT being passed, or 0
    size_t event_begin_ = 0;
    uint32_t event_calendar_ = 0;
    size_t copy_depth_ = 0;  // the depth of the VTIMEZONE being copied, or 0
    // Points into calendar_ or loose_, and means something only while copy_depth_ is not 0.
    t_shell* copy_ = nullptr;
};

}  // namespace

t_ical_layout scan_ical(std::string_view text) { return t_scan(text).run(); }

t_component_ptr parse_component(std::string_view text)
{
    icalparser* parser = icalparser_new();
    icalcomponent* root = nullptr;
    std::vector<std::string> open;  // the components begun and not yet ended
    std::string line;
    // A component that libical returns is complete and ours to free: the first becomes the result,
    // later ones are freed at once.
    const auto add = [&](std::string& l) {
        if (icalcomponent* done = icalparser_add_line(parser, l.data())) {
            if (root == nullptr)
                root = done;
            else
                icalcomponent_free(done);
        }
    };
    t_line_cursor lines(text);
    while (lines.next()) {
        lines.unfolded(line);
        if (starts_with_ignoring_case(line, "BEGIN:"))
            open.push_back(line.substr(6));
        else if (starts_with_ignoring_case(line, "END:") && !open.empty())
            open.pop_back();
        // This must come before add(), since libical drops the blanks as it parses the line.
        mark_summary_blanks(line);
        add(line);
    }
    // A file cut short: what was read so far still counts.
    while (!open.empty()) {
        std::string end = "END:" + open.back();
        open.pop_back();
        add(end);
    }
    icalparser_free(parser);
    return t_component_ptr(root);
}

// The result points into the event or into storage, so it holds only while both stay unchanged. An
// empty text is returned as it is, even when blanks were marked.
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
        // The last match wins, which is the one mark_summary_blanks() put just before the colon.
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
    // With the marks ss|s and the text Hi, this gives two spaces, Hi and one space.
    storage = spelled(marks.substr(0, bar)) + text + spelled(marks.substr(bar + 1));
    return storage.c_str();
}

}  // namespace ical
