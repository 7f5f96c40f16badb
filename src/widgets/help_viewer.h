#pragma once
// The help viewer: its own non-modal window showing one topic of the help
// document at a time, with Contents, Back and Forward.
//
// The help document is HTML. Each topic is a
//   <div class="topic" id="NAME" data-keywords="Word; Other words"> ... </div>
// holding no further <div>, with its title in its first <h1>. The topic with
// the id "contents" is the contents page; links of the form href="#NAME" lead
// from topic to topic; data-keywords is the keyword index.
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace widgets {

// The commands of the classic help interface that the program uses.
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_KEY = 0x0101;

struct t_help_topic {
    std::string id;
    std::string title;
    std::vector<std::string> keywords;
    std::string html;  // the topic's body
};

// The topics of a help document in their order; empty when the text holds
// no topic or no contents topic, or a topic that is cut off or holds another
// <div>, which is how a damaged file shows. The work and the memory taken are
// linear in the text's size.
std::vector<t_help_topic> parse_help(const std::string& text);

class t_help_viewer {
public:
    // The window is owned by the viewer and belongs to owner's window
    // group; it is made at the first request.
    explicit t_help_viewer(QWidget* owner = nullptr);
    ~t_help_viewer();
    t_help_viewer(const t_help_viewer&) = delete;
    t_help_viewer& operator=(const t_help_viewer&) = delete;

    void set_help_file(const std::string& path);
    const std::string& help_file() const;

    // HELP_CONTENTS (data ignored): the contents topic. HELP_KEY with a
    // keyword: the topic indexed under it. HELP_QUIT: closes the window.
    // The file is read at every request; a missing or damaged file, or a
    // keyword that is not indexed, is reported in the viewer's window and
    // the request counts as served. False only when the request cannot be
    // served at all: no help file named, no keyword, an unknown command.
    bool help_command(unsigned command, const char* data = nullptr);

    // What the window shows, for tests: the topic's id (empty while a report
    // is shown), the heading of the topic or report, and the window itself
    // (null before the first request).
    std::string current_topic() const;
    std::string shown_title() const;
    QWidget* window() const;

private:
    struct t_impl;
    std::unique_ptr<t_impl> impl_;
};

}  // namespace widgets
