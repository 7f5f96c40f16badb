/*
 * Loads a help document, splits it into topics and shows one at a time in a separate window.
 * help_command() is the entry point: it makes the window when there is none, reads the file
 * afresh, goes to the contents or to a keyword's topic, and brings the window forward. t_impl
 * holds the topics and the list of visited ids, on which links and the Back and Forward buttons
 * work too. The window has to exist before the file is loaded, because failures are reported
 * inside it.
 */
#include "widgets/help_viewer.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <QKeyEvent>
#include <QMainWindow>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/error.h"
#include "settings/placement.h"
#include "widgets/dialog_place.h"
#include "widgets/icon.h"
#include "platform/text_file.h"

namespace widgets {

namespace {

constexpr const char* contents_id = "contents";
constexpr const char* window_title = "Quillmere Help";
// The help window's inside: as designed, and the least beside the main window
// that still reads well.
constexpr QSize window_size(560, 480);
constexpr QSize smallest_window_size(360, 240);

// "Quillmere Help - Tutorial"; a topic whose title already names the help
// ("Quillmere Help: Contents") shows its title once, alone.
QString topic_window_title(const std::string& topic_title)
{
    const QString title = QString::fromStdString(topic_title);
    const QString name = QString::fromLatin1(window_title);
    if (title.startsWith(name))
        return title;
    return name + QStringLiteral(" - ") + title;
}

// Turns a heading's HTML into title text. Elements are removed before entities are decoded, so
// that an escaped angle bracket stays as visible text.
QString plain(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.remove(tag);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return text.simplified();
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

QString escaped(const std::string& s)
{
    return QString::fromStdString(s).toHtmlEscaped();
}

// Esc puts the help away, as it does every other window the program opens
// over the calendar; the keys the topic text and buttons leave unused come here.
class t_help_window : public QWidget {
public:
    explicit t_help_window(QWidget* owner) : QWidget(owner, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

// Returns the topics in document order, or an empty vector when the document is unusable. load()
// takes empty to mean damaged, so a partial result is not returned.
std::vector<t_help_topic> parse_help(const std::string& text)
{
    static const QRegularExpression topic_start(
        QStringLiteral(R"re(<div\s+class="topic"\s+id="([A-Za-z0-9_-]+)"(?:\s+data-keywords="([^"]*)")?\s*>)re"));
    static const QRegularExpression heading(QStringLiteral(R"re(<h1[^>]*>(.*?)</h1>)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QString div_open = QStringLiteral("<div");
    static const QString div_close = QStringLiteral("</div>");
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<t_help_topic> topics;
    bool has_contents = false;
    // One pass from the front: each topic's body is searched only within
    // itself and a topic holds no other, so the work and the copies of bodies
    // stay linear in the document's size whatever the document holds. (The
    // global match checks the text once, not at every topic.)
    auto it = topic_start.globalMatch(all);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype body_start = m.capturedEnd();
        // The first closing div ends the topic. That works only while a body has no div of its
        // own, which is why the test below refuses one: the inner end would cut the outer topic
        // short.
        const qsizetype end = all.indexOf(div_close, body_start);
        if (end < 0)
            return {};  // a topic cut off: the file is damaged
        const QStringView body = QStringView(all).mid(body_start, end - body_start);
        if (body.contains(div_open))
            return {};  // a topic inside a topic: the file is damaged
        t_help_topic topic;
        topic.id = m.captured(1).toStdString();
        topic.html = body.toString().toStdString();
        const auto h = heading.match(body);
        topic.title = h.hasMatch() ? plain(h.captured(1)).toStdString() : topic.id;
        // Splits at semicolons and drops blank parts: "print; ;page" gives "print" and "page".
        for (const QString& k : m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!k.trimmed().isEmpty())
                topic.keywords.push_back(k.trimmed().toStdString());
        has_contents = has_contents || topic.id == contents_id;
        topics.push_back(std::move(topic));
    }
    // The Contents button and HELP_CONTENTS lead to this topic, so a document without it is
    // refused.
    if (!has_contents)
        return {};
    return topics;
}

// The viewer's state and work. Each load() replaces topics, so pointers from find() and
// find_keyword() hold only until the next one; history stores ids, which a reload does not
// invalidate.
struct t_help_viewer::t_impl {
    QWidget* owner = nullptr;
    std::string help_file;
    // The owner is the window's parent and may delete it first. The QPointer then turns null and
    // make_window() builds a new window. The plain widget pointers below are valid only while the
    // window lives.
    QPointer<QWidget> window;
    QTextBrowser* browser = nullptr;
    QPushButton* contents_button = nullptr;
    QPushButton* back_button = nullptr;
    QPushButton* forward_button = nullptr;
    std::vector<t_help_topic> topics;
    std::vector<std::string> history;
    size_t position = 0;  // index into history of the topic shown
    std::string shown_id;
    std::string shown_title;

    // Does nothing if the owner has already deleted the window. The window's handlers capture
    // this, so it must not outlive the object.
    ~t_impl() { delete window.data(); }

    void make_window()
    {
        if (window)
            return;
        auto* w = new t_help_window(owner);
        // Closing only hides the window, so its widgets and the pointers to them stay good for the
        // next command.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QString::fromLatin1(window_title));
        w->setWindowIcon(quillmere_icon());
        w->resize(window_size);
        auto* buttons = new QHBoxLayout;
        contents_button = new QPushButton(QStringLiteral("&Contents"));
        back_button = new QPushButton(QStringLiteral("&Back"));
        forward_button = new QPushButton(QStringLiteral("&Forward"));
        for (auto* b : {contents_button, back_button, forward_button})
            buttons->addWidget(b);
        buttons->addStretch(1);
        browser = new QTextBrowser;
        // Stops the browser from loading a clicked link itself; anchorClicked is still emitted,
        // and the handler below decides.
        browser->setOpenLinks(false);
        browser->document()->setDefaultStyleSheet(QStringLiteral(
            "h1 { color: #1f6b4f; } h2 { color: #1f6b4f; } kbd { font-weight: bold; } "
            "td { padding: 2px 8px 2px 0; }"));
        auto* layout = new QVBoxLayout(w);
        layout->addLayout(buttons);
        layout->addWidget(browser, 1);

        QObject::connect(contents_button, &QPushButton::clicked, w, [this] { go_to(contents_id, true); });
        QObject::connect(back_button, &QPushButton::clicked, w, [this] { step(-1); });
        QObject::connect(forward_button, &QPushButton::clicked, w, [this] { step(+1); });
        // A link to "#tutorial" has neither scheme nor path and goes to the topic tutorial; a web
        // address has a scheme and is ignored.
        QObject::connect(browser, &QTextBrowser::anchorClicked, w, [this](const QUrl& url) {
            // Only links between topics are followed; the help leads nowhere else.
            if (url.scheme().isEmpty() && url.path().isEmpty() && !url.fragment().isEmpty())
                go_to(url.fragment().toStdString(), true);
        });
        window = w;
    }

    // Runs for each command that shows help, so a changed file is picked up without a restart.
    // Clearing topics first means that a failure leaves none, and update_buttons() then disables
    // all three buttons.
    bool load()
    {
        topics.clear();
        // Only a regular file is read, by its path's own bytes.
        std::optional<std::string> bytes;
        try {
            bytes = platform::read_whole_file(help_file);
        } catch (const platform::t_error&) {
        }
        if (!bytes) {
            show_report("Help file not found",
                        "The help file <b>" + escaped(help_file).toStdString() +
                            "</b> cannot be opened. It belongs in the program's folder; "
                            "a fresh copy of the program brings it back.");
            return false;
        }
        topics = parse_help(*bytes);
        if (topics.empty()) {
            show_report("Help file damaged",
                        "The help file <b>" + escaped(help_file).toStdString() +
                            "</b> is not a Quillmere help document or is damaged: it has no contents topic, "
                            "or a topic is cut off or holds another.");
            return false;
        }
        return true;
    }

    const t_help_topic* find(const std::string& id) const
    {
        for (const auto& t : topics)
            if (t.id == id)
                return &t;
        return nullptr;
    }

    const t_help_topic* find_keyword(const std::string& keyword) const
    {
        const std::string wanted = lower(keyword);
        for (const auto& t : topics)
            for (const auto& k : t.keywords)
                if (lower(k) == wanted)
                    return &t;
        return nullptr;
    }

    void show_topic(const t_help_topic& t)
    {
        browser->setHtml(QString::fromStdString(t.html));
        shown_id = t.id;
        shown_title = t.title;
        window->setWindowTitle(topic_window_title(t.title));
        update_buttons();
    }

    // Escapes the heading but inserts html as it is, so callers must escape what they put into it,
    // as load() does with the path. A report is not added to history.
    void show_report(const std::string& heading, const std::string& html)
    {
        browser->setHtml(QStringLiteral("<h1>%1</h1><p>%2</p>")
                             .arg(QString::fromStdString(heading).toHtmlEscaped(), QString::fromStdString(html)));
        shown_id.clear();
        shown_title = heading;
        window->setWindowTitle(QString::fromLatin1(window_title));
        update_buttons();
    }

    // Shows a topic by id and ignores an unknown one. With record set, entries after the current
    // position are dropped first: from contents, a, b at position 0, a visit to c leaves contents,
    // c at position 1. An id already at the end is not added twice.
    void go_to(const std::string& id, bool record)
    {
        const t_help_topic* t = find(id);
        if (!t)
            return;
        if (record) {
            if (!history.empty())
                history.resize(position + 1);
            if (history.empty() || history.back() != id)
                history.push_back(id);
            position = history.size() - 1;
        }
        show_topic(*t);
    }

    void step(int direction)
    {
        if (history.empty())
            return;
        // Signed, so that a step back from position 0 gives -1 and is refused; size_t would wrap
        // round to a huge value.
        const long next = static_cast<long>(position) + direction;
        if (next < 0 || next >= static_cast<long>(history.size()))
            return;
        position = static_cast<size_t>(next);
        // Must not record: the id passed is a reference into history, which cutting or growing the
        // vector could invalidate.
        go_to(history[position], false);
    }

    void update_buttons()
    {
        const bool have = !topics.empty();
        contents_button->setEnabled(have);
        back_button->setEnabled(have && !history.empty() && position > 0);
        // Adding 1 to position keeps this right for an empty history, where size() - 1 would wrap
        // round.
        forward_button->setEnabled(have && position + 1 < history.size());
    }

    // Opened beside the owner's window, where the user can read while working
    // in it; once open it stays where the user puts it.
    void place_beside_owner()
    {
        if (!owner)
            return;
        const QWidget* main = owner->window();
        // The help's frame is not known before it is first shown: the
        // owner's, drawn by the same window manager, stands for it.
        const QSize frame = main->frameGeometry().size() - main->size();
        int menu_bottom = main->geometry().top();
        if (const auto* main_window = qobject_cast<const QMainWindow*>(main); main_window && main_window->menuWidget())
            menu_bottom = main_window->menuWidget()->mapToGlobal(QPoint(0, main_window->menuWidget()->height())).y();
        // Sizes go in and come back with the frame included. With a frame of 8 by 30, the inside
        // of 560 by 480 is asked for as 568 by 510, and the frame is taken off again for resize(),
        // which sets the inside.
        const QRect outer = settings::beside_placement(main->frameGeometry(), menu_bottom, window_size + frame,
                                                       smallest_window_size + frame, available_areas());
        window->resize(outer.size() - frame);
        // Until the window system has framed it once, a move places its
        // inside, not its frame.
        const bool framed = window->frameGeometry() != window->geometry();
        const QPoint inside_offset = main->geometry().topLeft() - main->frameGeometry().topLeft();
        // With a left border of 4 and a title bar of 26, an outer corner at 100, 50 becomes 104,
        // 76 for a window not yet framed.
        window->move(framed ? outer.topLeft() : outer.topLeft() + inside_offset);
    }

    void present()
    {
        if (!window->isVisible())
            place_beside_owner();
        window->show();
        window->raise();
        window->activateWindow();
    }
};

t_help_viewer::t_help_viewer(QWidget* owner) : impl_(std::make_unique<t_impl>())
{
    impl_->owner = owner;
}

t_help_viewer::~t_help_viewer() = default;

// Takes effect at the next command that shows help, as the file is read each time.
void t_help_viewer::set_help_file(const std::string& path)
{
    impl_->help_file = path;
}

const std::string& t_help_viewer::help_file() const
{
    return impl_->help_file;
}

// Returns false for a command it refuses, without making a window. True also covers the cases
// where a report is shown because the file is missing or damaged or the keyword is unknown.
bool t_help_viewer::help_command(unsigned command, const char* data)
{
    auto& d = *impl_;
    // Comes before the checks, so quitting succeeds with no help file set and does not create a
    // window.
    if (command == HELP_QUIT) {
        if (d.window)
            d.window->close();
        return true;
    }
    if (d.help_file.empty())
        return false;
    // Past this test data is a non-empty string for HELP_KEY, on which the keyword lookup below
    // relies.
    if (command == HELP_KEY && (data == nullptr || *data == '\0'))
        return false;
    if (command != HELP_KEY && command != HELP_CONTENTS)
        return false;

    d.make_window();
    if (d.load()) {
        if (command == HELP_CONTENTS) {
            d.go_to(contents_id, true);
        } else if (const t_help_topic* t = d.find_keyword(data)) {
            d.go_to(t->id, true);
        } else {
            d.show_report("Keyword not found",
                          "No topic is indexed under <b>" + escaped(data).toStdString() +
                              "</b>. Press Contents to look through the help.");
        }
    }
    d.present();
    return true;
}

std::string t_help_viewer::current_topic() const
{
    return impl_->shown_id;
}

std::string t_help_viewer::shown_title() const
{
    return impl_->shown_title;
}

// Null until a command has made the window, and again if the owner has deleted it. A closed window
// is still returned, hidden.
QWidget* t_help_viewer::window() const
{
    return impl_->window.data();
}

}  // namespace widgets
