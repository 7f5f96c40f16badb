// The platform's dialogs: the font and colour dialogs as the user drives
// them, the help viewer and its document, and starting the text editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>

#include <fstream>
#include <functional>
#include <QRegularExpression>
#include <set>

#include "widgets/colour_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/font_dialog.h"
#include "widgets/help_viewer.h"

namespace {

using namespace canvas;
using namespace widgets;
namespace parts = widgets::font_dialog_parts;

// Acts in the modal dialog that opens next; a guard ends a dialog that the
// answer failed to close, so that a fault fails the test instead of hanging.
void answer_next_modal(std::function<void(QWidget&)> answer)
{
    // The zero timer fires once an event loop runs, so call this before the execute that opens the
    // dialog: the answer then runs inside the dialog's own modal loop. Whatever the answer
    // captures by reference must outlive that execute.
    QTimer::singleShot(0, [answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            answer(*w);
            // The guard is armed after the answer returns and takes the dialog as its context, so
            // Qt drops it if the dialog is destroyed within the 3 seconds. A dialog that still
            // exists but is already hidden is left alone.
            QTimer::singleShot(3000, w, [w] {
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                    ADD_FAILURE() << "the dialog was left open";
                    d->done(QDialog::Rejected);
                }
            });
        } else {
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
}

// Finds a descendant by object name and by type, so a part that keeps its name but changes its
// widget class counts as missing. The function returns a value, which rules out ASSERT; a missing
// part is recorded as a failure and null goes back to the caller.
template <class T>
T* part(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Makes the row current through the widget, so the dialog sees the same change of selection as
// from a user. The ASSERT leaves this helper alone: the calling answer runs on after a missing
// entry.
void choose(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.front());
}

// findText gives -1 for a text that is not in the box, which the check stops before it could clear
// the selection.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
}

// Compares captions without their mnemonic mark, so "&OK" is found as "OK". The mark is removed
// from the copy that text() returns; the button keeps its caption.
QPushButton* button(QWidget& dialog, const QString& text)
{
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// With size and style hidden, the user has no way to change them, so 13 points and bold must come
// back as they went in. The underline tick is added to the kept style, giving bold with underline.
TEST(FontDialogTest, TitlesOptionsHideSizeAndStyleAndKeepThem)
{
    t_font_dialog dialog;
    dialog.options = fd_ansi_only | fd_true_type_only | fd_effects | fd_no_size_sel | fd_no_style_sel;
    dialog.font = {"Liberation Sans", 13, fs_bold, rgb(0, 0, 0)};
    answer_next_modal([](QWidget& d) {
        // isHidden tells whether the part itself was hidden, whatever the state of its parents, so
        // a part that merely sits in a hidden parent would not pass for a hidden one.
        EXPECT_TRUE(part<QListWidget>(d, parts::style_list)->isHidden());
        EXPECT_TRUE(part<QListWidget>(d, parts::size_list)->isHidden());
        EXPECT_TRUE(part<QLineEdit>(d, parts::size_edit)->isHidden());
        EXPECT_FALSE(part<QGroupBox>(d, parts::effects)->isHidden());
        // Checks the two face filters on the whole list: scalable faces for the TrueType option,
        // Latin support for the ANSI option.
        for (const QString& face : items(part<QListWidget>(d, parts::face_list))) {
            EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(face)) << face.toStdString();
            EXPECT_TRUE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Latin)) << face.toStdString();
        }
        choose(part<QListWidget>(d, parts::face_list), QStringLiteral("Liberation Serif"));
        part<QCheckBox>(d, parts::underline)->setChecked(true);
        choose(part<QComboBox>(d, parts::colour), QStringLiteral("Red"));
        QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.font.name, "Liberation Serif");
    EXPECT_EQ(dialog.font.color, rgb(255, 0, 0));
    EXPECT_EQ(dialog.font.size, 13);
    EXPECT_EQ(dialog.font.style, fs_bold | fs_underline);
}

// Size 19 lies just above the limit and must be refused, while 18, the limit itself, must be
// taken. One run of the dialog covers both, which also shows that it stays usable after a refusal.
TEST(FontDialogTest, LimitedSizesRunFromFiveToEighteenAndOthersAreRefused)
{
    t_font_dialog dialog;
    dialog.options = fd_ansi_only | fd_effects | fd_limit_size;
    dialog.font = {"Liberation Sans", 9, 0, rgb(0, 0, 255)};
    std::string refusal;
    answer_next_modal([&refusal](QWidget& d) {
        EXPECT_EQ(items(part<QListWidget>(d, parts::size_list)),
                  QStringList({"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18"}));
        auto* size = part<QLineEdit>(d, parts::size_edit);
        size->clear();
        QTest::keyClicks(size, QStringLiteral("19"));
        // Queued before the click because the click does not return while the refusal box is open:
        // the timer fires in the box's own loop, notes its text and closes it. If no box appears,
        // refusal stays empty and the comparison after execute fails.
        QTimer::singleShot(0, [&refusal] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refusal = box->text().toStdString();
                box->accept();
            }
        });
        QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "a refused size keeps the dialog open";

        // Picking the row has to replace the refused 19 in the size field, or the second OK would
        // be refused as well.
        choose(part<QListWidget>(d, parts::size_list), QStringLiteral("18"));
        choose(part<QListWidget>(d, parts::style_list), QStringLiteral("Bold Italic"));
        part<QCheckBox>(d, parts::strikeout)->setChecked(true);
        QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(refusal, "Size must be between 5 and 18 points.");
    EXPECT_EQ(dialog.font.size, 18);
    EXPECT_EQ(dialog.font.style, fs_bold | fs_italic | fs_strikeout);
    EXPECT_EQ(dialog.font.color, rgb(0, 0, 255));
}

// Runs the same dialog object twice. The first run picks another face and cancels, so the second
// also proves that nothing of the cancelled choice is left: OK returns Arial, italic and the
// colour as first set.
TEST(FontDialogTest, CancelKeepsTheFontAndAFaceThatIsNotInstalledSurvivesOk)
{
    t_font_dialog dialog;
    dialog.options = fd_effects;
    // Arial is only an alias here; pressing OK on it must not refuse it.
    dialog.font = {"Arial", 10, fs_italic, rgb(1, 2, 3)};
    answer_next_modal([](QWidget& d) {
        choose(part<QListWidget>(d, parts::face_list), QStringLiteral("Liberation Mono"));
        QTest::mouseClick(button(d, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.font.name, "Arial");

    answer_next_modal([](QWidget& d) {
        // The colour 1, 2, 3 matches no named entry, so the box shows Custom; pressing OK must
        // then return those exact values and not the nearest named colour.
        EXPECT_EQ(part<QComboBox>(d, parts::colour)->currentText(), "Custom");
        QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.font.name, "Arial");
    EXPECT_EQ(dialog.font.color, rgb(1, 2, 3));
    EXPECT_EQ(dialog.font.style, fs_italic);
}

// The first half looks for generic family names in the list, with no options and with the filters
// on. The second half types names into the face field and checks which are taken.
TEST(FontDialogTest, ListsRealFamiliesOnlyAndTakesATypedNameTheSystemMapsToAFace)
{
    for (unsigned options : {0u, unsigned(fd_ansi_only | fd_true_type_only | fd_effects)}) {
        t_font_dialog dialog;
        dialog.options = options;
        dialog.font = {"Liberation Sans", 10, 0, rgb(0, 0, 0)};
        answer_next_modal([](QWidget& d) {
            const QStringList listed = items(part<QListWidget>(d, parts::face_list));
            EXPECT_TRUE(listed.contains(QStringLiteral("Liberation Serif")));
            for (const char* generic : {"Monospace", "Sans Serif", "Serif"})
                EXPECT_FALSE(listed.contains(QString::fromLatin1(generic))) << generic;
            QTest::mouseClick(button(d, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        // The result is not needed: the answer makes its checks while the dialog is open and then
        // cancels.
        dialog.execute(nullptr);
    }

    // The default face, changed away and typed again: accepted as typed.
    const struct {
        // None of the typed names is the starting face, Liberation Mono, so acceptance can't come
        // from an unchanged field. The row in lower case shows that case does not matter for the
        // match and that the name is returned as typed.
        const char* typed;
        bool accepted;
    } rows[] = {{"Arial", true}, {"Times New Roman", true}, {"asdf", false}, {"liberation serif", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        t_font_dialog dialog;
        dialog.options = fd_effects;
        dialog.font = {"Liberation Mono", 10, 0, rgb(0, 0, 0)};
        bool refused = false;
        answer_next_modal([&](QWidget& d) {
            auto* face = part<QLineEdit>(d, parts::face_edit);
            face->clear();
            QTest::keyClicks(face, QString::fromLatin1(r.typed));
            // Set up ahead of the click for the same reason as in the size test: a refusal box
            // would block the click until something closes it.
            QTimer::singleShot(0, [&refused] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    refused = box->text().startsWith(QStringLiteral("There is no font with that name."));
                    box->accept();
                }
            });
            QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
            // A refused name leaves the dialog open, so it is cancelled here. That makes execute
            // return false, which is why its result can be compared directly with accepted.
            if (d.isVisible())
                QTest::mouseClick(button(d, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.execute(nullptr), r.accepted);
        EXPECT_EQ(refused, !r.accepted);
        // An accepted name is stored letter for letter, so "liberation serif" stays in lower case;
        // a refused one leaves the starting face.
        EXPECT_EQ(dialog.font.name, r.accepted ? r.typed : "Liberation Mono");
    }
}

// The dialog object carries its colour from one run to the next: it starts at black, takes 200,
// 100, 50 on accept, opens on that the second time, and ignores 9, 9, 9 on reject.
TEST(ColourDialogTest, OpensOnItsLastColourAndKeepsItOnCancel)
{
    t_colour_dialog dialog;
    QColor opened_on;
    answer_next_modal([&opened_on](QWidget& w) {
        // The cast to a reference throws if the modal widget is not a QColorDialog, so the test
        // relies on the Qt dialog being the one that opens.
        auto& d = dynamic_cast<QColorDialog&>(w);
        opened_on = d.currentColor();
        d.setCurrentColor(QColor(200, 100, 50));
        d.accept();
    });
    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(opened_on, QColor(0, 0, 0));
    EXPECT_EQ(dialog.color, rgb(200, 100, 50));

    answer_next_modal([&opened_on](QWidget& w) {
        auto& d = dynamic_cast<QColorDialog&>(w);
        opened_on = d.currentColor();
        d.setCurrentColor(QColor(9, 9, 9));
        d.reject();
    });
    EXPECT_FALSE(dialog.execute(nullptr));
    EXPECT_EQ(opened_on, QColor(200, 100, 50));
    EXPECT_EQ(dialog.color, rgb(200, 100, 50));
}

// The help document as the build installs it.
std::string help_file()
{
    // An unset variable and an empty one both read as empty, and either falls back to the path
    // compiled in as QUILL_HELP_SOURCE.
    const QByteArray folder = qgetenv("QUILL_TEST_PROGRAM_DIR");
    if (!folder.isEmpty())
        return folder.toStdString() + "/Quillmer.hlp";
    return QUILL_HELP_SOURCE;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error, so the caller must check what it gets.
std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the topic as the reader sees it, without markup. Before a window exists the result is
// empty, so a search in it fails instead of crashing.
QString shown_text(const t_help_viewer& viewer)
{
    auto* browser = viewer.window() ? viewer.window()->findChild<QTextBrowser*>() : nullptr;
    return browser ? browser->toPlainText() : QString();
}

// One viewer goes through all the steps, and each builds on the history left by the one before:
// contents, then tutorial, then back and forward between them.
TEST(HelpViewerTest, OpensTheContentsAndTheTutorialTopic)
{
    t_help_viewer viewer;
    viewer.set_help_file(help_file());

    ASSERT_TRUE(viewer.help_command(HELP_CONTENTS, 0));
    EXPECT_EQ(viewer.current_topic(), "contents");
    EXPECT_EQ(viewer.shown_title(), "Quillmere Help: Contents");
    ASSERT_NE(viewer.window(), nullptr);
    // The contents topic's title names the help: the window shows it once.
    EXPECT_EQ(viewer.window()->windowTitle(), "Quillmere Help: Contents");
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_FALSE(viewer.window()->isModal());

    ASSERT_TRUE(viewer.help_command(HELP_KEY, "Tutorial"));
    EXPECT_EQ(viewer.current_topic(), "tutorial");
    EXPECT_EQ(viewer.shown_title(), "Tutorial");
    EXPECT_EQ(viewer.window()->windowTitle(), "Quillmere Help - Tutorial");
    EXPECT_TRUE(shown_text(viewer).contains("Zoom in"));

    // Back and Forward walk the topics shown.
    QTest::mouseClick(button(*viewer.window(), QStringLiteral("Back")), Qt::LeftButton);
    EXPECT_EQ(viewer.current_topic(), "contents");
    QTest::mouseClick(button(*viewer.window(), QStringLiteral("Forward")), Qt::LeftButton);
    EXPECT_EQ(viewer.current_topic(), "tutorial");
    // The tutorial is the newest topic shown, so nothing lies ahead of it and Forward must be off.
    EXPECT_FALSE(button(*viewer.window(), QStringLiteral("Forward"))->isEnabled());

    // Esc puts the window away; the next request brings it back.
    QTest::keyClick(viewer.window()->findChild<QTextBrowser*>(), Qt::Key_Escape);
    // Esc hides the window but does not drop it: window() is still used here, and the next request
    // shows it again.
    EXPECT_FALSE(viewer.window()->isVisible());
    ASSERT_TRUE(viewer.help_command(HELP_CONTENTS, 0));
    EXPECT_TRUE(viewer.window()->isVisible());
}

// A broken file or an unknown keyword is still a served request: help_command returns true, the
// window opens with a heading naming the problem, and no topic is current.
TEST(HelpViewerTest, ReportsAProblemFileInItsOwnWindow)
{
    QTemporaryDir folder;
    const std::string damaged = folder.filePath(QStringLiteral("Quillmer.hlp")).toStdString();
    // Well formed, but without a contents topic. The temporary stream closes at the end of the
    // statement, so the text is on disk before a viewer reads it.
    std::ofstream(damaged) << "<html><body><div class=\"topic\" id=\"tutorial\"><h1>T</h1></div></body></html>";
    // Topics opened inside one another and never closed: a cut-off document.
    const std::string nested = folder.filePath(QStringLiteral("nested.hlp")).toStdString();
    {
        // The block closes the stream before the cases run. It opens 201 topic divisions, the
        // contents and 200 more, and closes one, so 200 stay open at the end.
        std::ofstream out(nested);
        out << "<html><body><div class=\"topic\" id=\"contents\"><h1>C</h1>";
        for (int i = 0; i < 200; ++i)
            out << "<div class=\"topic\" id=\"t" << i << "\"><h1>T</h1><p>text</p>";
        out << "</div></body></html>";
    }

    struct t_case {
        const char* name;
        std::string file;
        unsigned command;
        const char* data;
        const char* heading;
    };
    // The second case asks for a tutorial that the file does hold, and still expects the damage
    // report: a missing contents topic condemns the whole file. The last case uses the good file,
    // so its report comes from the keyword alone.
    const t_case cases[] = {
        {"missing", folder.filePath(QStringLiteral("absent.hlp")).toStdString(), HELP_CONTENTS, nullptr,
         "Help file not found"},
        {"without contents", damaged, HELP_KEY, "Tutorial", "Help file damaged"},
        {"nested topics", nested, HELP_CONTENTS, nullptr, "Help file damaged"},
        {"keyword not indexed", help_file(), HELP_KEY, "Quux", "Keyword not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t_help_viewer viewer;
        viewer.set_help_file(c.file);
        EXPECT_TRUE(viewer.help_command(c.command, c.data)) << "the viewer serves the request by its report";
        EXPECT_EQ(viewer.shown_title(), c.heading);
        EXPECT_EQ(viewer.current_topic(), "");
        ASSERT_NE(viewer.window(), nullptr);
        EXPECT_TRUE(viewer.window()->isVisible());
    }
}

// These return false, unlike a problem file, which gets a report in the window. Without a help
// file name no window is even created; a keyword request without a keyword and an unsupported
// command fail although the file is good.
TEST(HelpViewerTest, RequestsThatCannotBeServedAtAllFail)
{
    t_help_viewer unnamed;
    EXPECT_FALSE(unnamed.help_command(HELP_CONTENTS, 0));
    EXPECT_EQ(unnamed.window(), nullptr);

    t_help_viewer viewer;
    viewer.set_help_file(help_file());
    EXPECT_FALSE(viewer.help_command(HELP_KEY, nullptr));
    EXPECT_FALSE(viewer.help_command(0x0999, "Tutorial"));
}

TEST(HelpDocumentTest, EveryLinkLeadsToATopicAndTheTutorialIsIndexed)
{
    const auto topics = parse_help(read_all(help_file()));
    ASSERT_FALSE(topics.empty());
    std::set<std::string> ids;
    // All ids are gathered before links are checked, since a topic may link to one further on.
    // insert reports false in second when the id is already there.
    for (const auto& t : topics)
        EXPECT_TRUE(ids.insert(t.id).second) << "topic " << t.id << " twice";
    // Captures what stands between "#" and the closing quote, so links inside the document are
    // checked and other href values are passed over.
    static const QRegularExpression link(QStringLiteral(R"re(href="#([^"]*)")re"));
    for (const auto& t : topics)
        for (auto it = link.globalMatch(QString::fromStdString(t.html)); it.hasNext();) {
            const std::string target = it.next().captured(1).toStdString();
            EXPECT_TRUE(ids.count(target)) << t.id << " links to " << target;
        }
    // Each match adds one, so the test fails both when the keyword is missing and when it is
    // indexed twice, even within one topic.
    int tutorial_entries = 0;
    for (const auto& t : topics)
        for (const auto& k : t.keywords)
            tutorial_entries += k == "Tutorial";
    EXPECT_EQ(tutorial_entries, 1);
}

TEST(HelpDocumentTest, NamesEveryMenuCommandWithItsShortcutAndEveryFile)
{
    t_help_viewer viewer;
    viewer.set_help_file(help_file());
    ASSERT_TRUE(viewer.help_command(HELP_KEY, "Menus"));
    // simplified turns runs of spaces and line breaks into one space, so a caption and its
    // shortcut can be searched as one phrase even if the document sets them apart.
    const QString menus = shown_text(viewer).simplified();
    const std::pair<const char*, const char*> commands[] = {
        {"View &Log...", "Ctrl+L"}, {"E&xit", "Ctrl+X"}, {"&Year", "Ctrl+Y"},
        {"&Month", "Ctrl+M"}, {"&Day", "Ctrl+D"}, {"&Hour", "Ctrl+H"},
        {"&Qtr. Hour", "Ctrl+Q"}, {"&Hints", ""}, {"&Zoom Controls...", "Ctrl+Z"},
        {"&Titles (Font and Color only)...", "Ctrl+T"}, {"&Messages...", "Ctrl+M"}, {"&Blocks...", "Ctrl+B"},
        {"&Crosshair...", "Ctrl+C"}, {"Bac&kground...", "Ctrl+K"}, {"&Graphics...", "Ctrl+G"},
        {"&Expiry Days...", "Ctrl+E"}, {"&Tutorial...", ""}, {"&Index...", "F1"},
        {"&About...", "Ctrl+A"},
    };
    for (const auto& [caption, shortcut] : commands) {
        // The "&" marks stay in the search text, as the help topic shows the captions with them.
        // Trimming serves the commands without a shortcut: "&Hints" plus a space and nothing
        // becomes "&Hints".
        const QString line = (QString::fromLatin1(caption) + QLatin1Char(' ') + QString::fromLatin1(shortcut)).trimmed();
        EXPECT_TRUE(menus.contains(line)) << line.toStdString();
    }

    ASSERT_TRUE(viewer.help_command(HELP_KEY, "files"));
    EXPECT_EQ(viewer.current_topic(), "files");
    for (const char* file : {"quillmer.ini", "quillmer.dat", "quillmer.bak", "quillmer.log", "jade.bmp"})
        EXPECT_TRUE(shown_text(viewer).contains(QString::fromLatin1(file))) << file;
}

// Puts a recording launcher in place of the real one, so no program starts. Its answer decides how
// start_text_editor goes on: true ends the search at the first program, false sends it to the
// next.
struct EditorTest : testing::Test {
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    bool accept_all = false;

    void SetUp() override
    {
        // The launcher holds this, so TearDown must remove it before the fixture is gone. It reads
        // accept_all at each call, which lets a test set the flag after SetUp.
        set_test_launcher([this](const std::string& program, const std::vector<std::string>& arguments) {
            started.push_back({program, arguments});
            return accept_all;
        });
    }
    void TearDown() override { set_test_launcher({}); }

    // Programs may be given with a folder: "/usr/bin/xterm" gives "xterm". Without a slash
    // find_last_of returns npos, and adding 1 wraps to 0, so the whole name is kept.
    static std::string base(const std::string& program) { return program.substr(program.find_last_of('/') + 1); }
};

// The path is full of characters a shell would split or expand. It must arrive as a single,
// unchanged argument, and one recorded start shows that the search stops at the first program
// accepted.
TEST_F(EditorTest, HandsThePathOverAsOneArgumentWithoutAShell)
{
    accept_all = true;
    const std::string path = "/tmp/my files/$(rm -rf ~); echo 'x'/quillmer.log";
    EXPECT_TRUE(start_text_editor(path));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(base(started[0].first), "xdg-open");
    EXPECT_EQ(started[0].second, std::vector<std::string>{path});
}

// accept_all stays false, so each command is tried and recorded. The last one runs nano inside
// xterm, with the path as the final argument after "-e" and "nano".
TEST_F(EditorTest, TriesEveryKnownEditorInTurnAndFailsWhenNoneStarts)
{
    EXPECT_FALSE(start_text_editor("/tmp/quillmer.log"));
    ASSERT_EQ(started.size(), text_editor_commands().size());
    EXPECT_EQ(base(started.back().first), "xterm");
    EXPECT_EQ(started.back().second, (std::vector<std::string>{"-e", "nano", "/tmp/quillmer.log"}));
}

// The real opener's place taken by a script on the search path that waits
// for a go-ahead file, then ends with a chosen status.
TEST(EditorStatusTest, TheOpenersStatusIsWatchedWithoutWaitingAndThreeOrFourReportNoProgram)
{
    // Kept so that the search path can be put back in each row; the variable belongs to the whole
    // test process.
    const QByteArray saved_path = qgetenv("PATH");
    // Statuses 3 and 4 must call the report. Statuses 1 and 2 are failures too, but must stay
    // silent, as must 0.
    const struct {
        int status;
        bool reported;
    } rows[] = {{0, false}, {3, true}, {4, true}, {2, false}, {1, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        QTemporaryDir bin;
        const QString go = bin.filePath(QStringLiteral("go"));
        {
            // The stream must be closed before the script is started, since Linux refuses to run a
            // file that is still open for writing. Hence the block around it.
            std::ofstream script(bin.filePath(QStringLiteral("xdg-open")).toStdString());
            script << "#!/bin/sh\nwhile [ ! -e '" << go.toStdString() << "' ]; do sleep 0.05; done\nexit "
                   << r.status << "\n";
        }
        QFile::setPermissions(bin.filePath(QStringLiteral("xdg-open")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // With this folder alone on the search path, the lookup of xdg-open finds the script and
        // not a real opener.
        qputenv("PATH", bin.path().toLocal8Bit());
        QObject context;
        int reports = 0;
        // Back at once although the opener is still running.
        EXPECT_TRUE(start_text_editor("/tmp/quillmer.log", &context, [&reports] { ++reports; }));
        qputenv("PATH", saved_path);
        // Lets the event loop run while the script still waits for the go file: a report in this
        // time would come before there is any status.
        QTest::qWait(300);
        EXPECT_EQ(reports, 0);
        std::ofstream(go.toStdString()) << "";
        if (r.reported) {
            // Polls until the report arrives, so this case ends early. The silent case below has
            // to sit out a fixed time, as an absence can't be polled for.
            QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 5000);
        } else {
            QTest::qWait(800);
            EXPECT_EQ(reports, 0);
        }
        EXPECT_TRUE(context.findChildren<QTimer*>().isEmpty()) << "the watch ends with the opener";
    }
}

// With the hooks set, no dialog opens: the message text goes to the first hook, and the second
// fills in the value and returns what input_query then returns.
TEST(MessageSeamTest, HooksAnswerMessagesAndPrompts)
{
    std::vector<std::string> shown;
    set_test_message_hook([&shown](const std::string& text) { shown.push_back(text); });
    // The value goes in as "7" and is changed in place, so the caller reads back "Expiry Days:7".
    // This shows that both the caption and the starting value reach the hook.
    set_test_input_hook([](const std::string& caption, const std::string&, std::string& value) {
        value = caption + ":" + value;
        return true;
    });
    show_message(nullptr, "Unable to open Help file)");
    std::string value = "7";
    EXPECT_TRUE(input_query(nullptr, "Expiry Days", "Enter", value));
    // The hooks outlive the test unless cleared, and this one refers to a local vector. The next
    // test also needs them gone, because it drives the real prompt.
    set_test_message_hook({});
    set_test_input_hook({});
    EXPECT_EQ(shown, std::vector<std::string>{"Unable to open Help file)"});
    EXPECT_EQ(value, "Expiry Days:7");
}

// The field is changed to 12 before the prompt is cancelled, so the test would notice an edit that
// reached the caller's value without OK.
TEST(MessageSeamTest, PromptKeepsTheValueOnCancel)
{
    std::string value = "7";
    answer_next_modal([](QWidget& w) {
        if (auto* edit = w.findChild<QLineEdit*>()) {
            EXPECT_EQ(edit->text(), "7");
            edit->setText("12");
        }
        dynamic_cast<QDialog&>(w).reject();
    });
    EXPECT_FALSE(input_query(nullptr, "Expiry Days", "Enter how many days to keep old messages: ", value));
    EXPECT_EQ(value, "7");
}

}  // namespace
