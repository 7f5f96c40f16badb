// The six appearance commands: what each presets, which options it sets,
// what it stores and what it leaves alone. The font and colour dialogs are
// answered through their test seams; the Graphics dialog is the real form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <tuple>

#include "app/appearance_commands.h"
#include "widgets/colour_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/font_dialog.h"
#include "platform/program_folder.h"
#include "settings/Graphix.h"
#include "settings/appearance.h"

namespace {

using namespace platform;
using namespace canvas;
using namespace widgets;
using settings::t_settings;

// The tuple holds references into s, so it copies nothing but must not outlive the settings. A
// field missing from this list is invisible to the tests that compare whole settings, so a new
// setting has to be added here as well.
auto fields(const t_settings& s)
{
    return std::tie(s.zoom_frame_rate, s.zoom_magnification, s.zoom_acceleration, s.block_colour, s.crosshair_colour,
                    s.background_colour, s.titles_font_name, s.titles_font_colour, s.messages_font_name,
                    s.messages_font_colour, s.messages_font_size, s.messages_font_style, s.bitmapped_background,
                    s.background_bitmap_file, s.graphics_level, s.expiry_days, s.highlight_colour,
                    s.week_numbers);
}

// Compares only the fields listed above. The tests use it to show that a command changed what it
// should and nothing besides.
bool same(const t_settings& a, const t_settings& b)
{
    return fields(a) == fields(b);
}

constexpr t_colour red = rgb(255, 0, 0);
constexpr t_colour green = rgb(0, 128, 0);

// Settings and dialogs are new for each test but last through all its commands, so a test can see
// what a dialog keeps from one use to the next.
struct AppearanceTest : testing::Test {
    t_settings settings = settings::default_settings("/opt/quillmere/");
    t_font_dialog font_dialog;
    t_colour_dialog colour_dialog;

    void TearDown() override
    {
        // The answers belong to the dialog classes, not to one dialog, and many of them refer to
        // locals of the test. Left in place, they would reach into the next test with dead
        // references.
        t_font_dialog::set_test_answer({});
        t_colour_dialog::set_test_answer({});
        t_open_dialog::set_test_answer({});
    }
};

// The dialog offers a whole font, but this command takes only its name and colour from it.
TEST_F(AppearanceTest, TitlesFontStoresOnlyTypefaceAndColour)
{
    // What the dialog had from its last use stays preset.
    font_dialog.font.size = 13;
    font_dialog.font.style = fs_strikeout;
    settings.titles_font_name = "Liberation Sans";
    settings.titles_font_colour = green;

    std::optional<t_font> preset;
    unsigned options = 0;
    // Plays the user: notes what the dialog was opened with, sets a choice and returns true for
    // OK.
    t_font_dialog::set_test_answer([&](t_font_dialog& d) {
        preset = d.font;
        options = d.options;
        // Size and style are changed too, so the comparison below would show it if the command
        // stored either of them.
        d.font = {"Liberation Serif", 16, fs_bold | fs_italic | fs_underline | fs_strikeout, red};
        return true;
    });
    // Copied before the command runs, so each field not named below must keep its old value.
    t_settings expected = settings;
    expected.titles_font_name = "Liberation Serif";
    expected.titles_font_colour = red;

    EXPECT_TRUE(app::set_titles_font(nullptr, font_dialog, settings));
    EXPECT_TRUE(same(settings, expected));
    // The last two options match what is stored: neither size nor style can be chosen.
    EXPECT_EQ(options, fd_ansi_only | fd_true_type_only | fd_effects | fd_no_size_sel | fd_no_style_sel);
    // Stays empty if the dialog was never opened; the lines below need its value.
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->name, "Liberation Sans");
    EXPECT_EQ(preset->color, green);
    // Name and colour come from the settings, but the size is the 13 left in the dialog, as this
    // command has no size of its own to preset.
    EXPECT_EQ(preset->size, 13);
    EXPECT_EQ(preset->style, fs_strikeout);
}

// Here, unlike for the titles, size and style are preset from the settings and stored back.
TEST_F(AppearanceTest, MessagesFontStoresFaceColourSizeAndTheWholeStyle)
{
    settings.messages_font_style = fs_strikeout;
    settings.messages_font_size = 7;
    std::optional<t_font> preset;
    unsigned options = 0;
    t_font_dialog::set_test_answer([&](t_font_dialog& d) {
        preset = d.font;
        options = d.options;
        d.font = {"Liberation Mono", 18, fs_bold | fs_italic, red};
        return true;
    });
    t_settings expected = settings;
    expected.messages_font_name = "Liberation Mono";
    expected.messages_font_colour = red;
    expected.messages_font_size = 18;
    expected.messages_font_style = fs_bold | fs_italic;

    EXPECT_TRUE(app::set_messages_font(nullptr, font_dialog, settings));
    EXPECT_TRUE(same(settings, expected));
    EXPECT_EQ(options, fd_ansi_only | fd_effects | fd_limit_size);
    ASSERT_TRUE(preset);
    // The test sets no name, so this is the one from the default settings.
    EXPECT_EQ(preset->name, "Arial");
    EXPECT_EQ(preset->color, settings::t_settings{}.messages_font_colour);
    EXPECT_EQ(preset->size, 7);
    EXPECT_EQ(preset->style, fs_strikeout);

    // Underline and strikeout are kept as chosen too.
    t_font_dialog::set_test_answer([](t_font_dialog& d) {
        // Changes only the style and leaves the rest of the font as it was preset.
        d.font.style = fs_underline | fs_strikeout;
        return true;
    });
    EXPECT_TRUE(app::set_messages_font(nullptr, font_dialog, settings));
    // The new style replaces the old one; the bold and italic stored before are gone.
    EXPECT_EQ(settings.messages_font_style, fs_underline | fs_strikeout);
}

// The changed font stays in the dialog, so a command that copied it without looking at the result
// would fail here.
TEST_F(AppearanceTest, CancelledFontCommandsChangeNothing)
{
    t_font_dialog::set_test_answer([](t_font_dialog& d) {
        d.font = {"Changed", 5, fs_bold, red};  // as a careless dialog might leave it
        return false;
    });
    const t_settings before = settings;
    EXPECT_FALSE(app::set_titles_font(nullptr, font_dialog, settings));
    EXPECT_FALSE(app::set_messages_font(nullptr, font_dialog, settings));
    EXPECT_TRUE(same(settings, before));
}

// The three colour commands share one dialog and do not preset it, so each opens on the last
// colour left there, whichever command that was for.
TEST_F(AppearanceTest, ColourDialogOpensOnTheColourItReturnedLast)
{
    std::vector<t_colour> opened_on;
    std::vector<unsigned> options;
    std::optional<t_colour> answer;
    t_colour_dialog::set_test_answer([&](t_colour_dialog& d) {
        opened_on.push_back(d.color);
        options.push_back(d.options);
        // No answer set means that the user cancels, and the dialog's colour is left alone.
        if (!answer)
            return false;
        d.color = *answer;
        return true;
    });

    settings.crosshair_colour = green;
    answer = red;
    EXPECT_TRUE(app::set_block_colour(nullptr, colour_dialog, settings));
    answer.reset();
    EXPECT_FALSE(app::set_crosshair_colour(nullptr, colour_dialog, settings));
    answer = rgb(1, 2, 3);
    EXPECT_TRUE(app::set_background_colour(nullptr, colour_dialog, settings));

    // Black before the first use, then the blocks' red also for the
    // crosshair (not its own green), kept through the cancel.
    EXPECT_EQ(opened_on, (std::vector<t_colour>{rgb(0, 0, 0), red, red}));
    // Only the crosshair asks for solid colours.
    EXPECT_EQ(options, (std::vector<unsigned>{0, cd_solid_color, 0}));
    EXPECT_EQ(settings.block_colour, red);
    EXPECT_EQ(settings.crosshair_colour, green);
    EXPECT_EQ(settings.background_colour, rgb(1, 2, 3));
}

// The Graphics dialog, shown without its own event loop so that the test can
// click through it.
struct GraphicsTest : AppearanceTest {
    // At most one form lives at a time; optional lets show() build it again from the settings as
    // they are then.
    std::optional<TGraphicsForm> form;
    // What the file dialog answers; an empty name stands for cancel.
    std::string chosen_file = "/home/user/pictures/slate.bmp";
    int open_calls = 0;
    std::string opened_in;

    void SetUp() override
    {
        settings.background_bitmap_file = "/opt/quillmere/jade.bmp";
        // The answer refers to this fixture. The base class clears it in TearDown, which is not
        // overridden here.
        t_open_dialog::set_test_answer([this](const t_open_dialog& d) -> std::optional<std::string> {
            ++open_calls;
            opened_in = d.folder;
            // Checked at each opening, whatever the test is about.
            EXPECT_EQ(d.qt_filter(), ".bmp files (*.bmp)");
            if (chosen_file.empty())
                return std::nullopt;
            return chosen_file;
        });
    }

    TGraphicsForm& show()
    {
        // Destroys the form shown before, so a reference from an earlier call must not be used any
        // more. The form gets the fixture's own settings, and OK writes into them.
        form.emplace(nullptr, settings);
        form->show();
        return *form;
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// While the box is unticked the label is empty and the button disabled, although the settings
// still hold a file. Level 7 belongs to no radio button, so none is chosen.
TEST_F(GraphicsTest, ShowsTheStoredStateWhenItOpens)
{
    struct t_case {
        bool bitmapped;
        int level;
        const char* label;
        bool button_enabled;
        bool min, two_d, three_d;
    };
    const t_case cases[] = {
        {true, 0, "/opt/quillmere/jade.bmp", true, true, false, false},
        {false, 1, "", false, false, true, false},
        {true, 2, "/opt/quillmere/jade.bmp", true, false, false, true},
        {false, 7, "", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        settings.bitmapped_background = c.bitmapped;
        settings.graphics_level = static_cast<uint8_t>(c.level);
        auto& f = show();
        EXPECT_EQ(f.BackgroundCheckBox->isChecked(), c.bitmapped);
        EXPECT_EQ(f.BackgroundLabel->text().toStdString(), c.label);
        EXPECT_EQ(f.BackgroundButton->isEnabled(), c.button_enabled);
        EXPECT_EQ(f.MinRadioButton->isChecked(), c.min);
        EXPECT_EQ(f.TwoDRadioButton->isChecked(), c.two_d);
        EXPECT_EQ(f.ThreeDRadioButton->isChecked(), c.three_d);
    }
}

// A loaded file lives only in the label until OK. Unticking clears the label, and ticking again
// fills it from the settings, so slate.bmp is lost and jade.bmp comes back.
TEST_F(GraphicsTest, TickingAgainBringsBackTheStoredFileNotTheLoadedOne)
{
    auto& f = show();
    click(f.BackgroundButton);
    EXPECT_EQ(open_calls, 1);
    EXPECT_EQ(f.BackgroundLabel->text().toStdString(), chosen_file);
    EXPECT_EQ(settings.background_bitmap_file, "/opt/quillmere/jade.bmp") << "nothing is stored before OK";

    click(f.BackgroundCheckBox);
    EXPECT_EQ(f.BackgroundLabel->text(), QString());
    EXPECT_FALSE(f.BackgroundButton->isEnabled());
    click(f.BackgroundCheckBox);
    EXPECT_EQ(f.BackgroundLabel->text().toStdString(), "/opt/quillmere/jade.bmp");
    EXPECT_TRUE(f.BackgroundButton->isEnabled());

    click(f.OKBitBtn);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(settings.bitmapped_background);
    EXPECT_EQ(settings.background_bitmap_file, "/opt/quillmere/jade.bmp");
}

TEST_F(GraphicsTest, LoadBitmapOpensWhereTheShownBitmapLiesElseInTheProgramFolder)
{
    // A real folder is needed, since the choice of where to open depends on whether the folder
    // exists.
    QTemporaryDir pictures;
    const std::string there = pictures.path().toStdString();
    std::ofstream(there + "/slate.bmp") << "BM";
    // Gives the fallback a known value, whatever folder the test program runs from.
    platform::set_test_program_folder("/opt/quillmere/");
    const struct {
        const char* name;
        std::string bitmap;
        std::string folder;
    } rows[] = {
        {"the bitmap's folder", there + "/slate.bmp", there},
        {"a bitmap since removed, its folder still there", there + "/gone.bmp", there},
        {"a folder that is gone", "/nonexistent-folder/jade.bmp", "/opt/quillmere/"},
        {"a bare name", "jade.bmp", "/opt/quillmere/"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        settings.bitmapped_background = true;
        settings.background_bitmap_file = r.bitmap;
        // The file dialog is cancelled each time; only the folder it opened in matters.
        chosen_file.clear();
        auto& f = show();
        click(f.BackgroundButton);
        EXPECT_EQ(opened_in, r.folder);
    }
    // The override is not part of TearDown, so it is taken back here. The checks above do not end
    // the test early, so this line is reached.
    platform::set_test_program_folder(std::nullopt);
}

// The counterpart to ticking again: with nothing between loading and OK, the loaded file is the
// one stored.
TEST_F(GraphicsTest, OkStoresTheLoadedFileAndTheLevel)
{
    auto& f = show();
    click(f.BackgroundButton);
    click(f.ThreeDRadioButton);
    click(f.OKBitBtn);
    EXPECT_EQ(settings.background_bitmap_file, chosen_file);
    EXPECT_EQ(settings.graphics_level, 2);
}

TEST_F(GraphicsTest, WeekNumbersShowTheStoredStateAndOkStoresTheBox)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        settings.week_numbers = stored;
        auto& f = show();
        EXPECT_EQ(f.WeekNumbersCheckBox->isChecked(), stored);
        // Toggles the box directly, with no need for a mouse position to hit it. From either state
        // the result must be the opposite, which shows that both values are stored.
        f.WeekNumbersCheckBox->click();
        click(f.OKBitBtn);
        EXPECT_EQ(settings.week_numbers, !stored);
    }
}

// With no file chosen, the label must not become empty.
TEST_F(GraphicsTest, CancelledFileChoiceKeepsTheLabel)
{
    chosen_file.clear();
    auto& f = show();
    click(f.BackgroundButton);
    EXPECT_EQ(f.BackgroundLabel->text().toStdString(), "/opt/quillmere/jade.bmp");
}

// The loaded file is dropped together with the tick. Neither slate.bmp nor the empty label is
// stored, so the old file is still known when the box is ticked again.
TEST_F(GraphicsTest, OkWithTheBoxUntickedTurnsTheBitmapOffAndKeepsTheFile)
{
    auto& f = show();
    click(f.BackgroundButton);
    click(f.BackgroundCheckBox);
    click(f.MinRadioButton);
    click(f.OKBitBtn);
    EXPECT_FALSE(settings.bitmapped_background);
    EXPECT_EQ(settings.background_bitmap_file, "/opt/quillmere/jade.bmp");
    EXPECT_EQ(settings.graphics_level, 0);

    // Ticked in the next opening, the same file comes back.
    auto& again = show();
    // The new call to show() has destroyed the form that f referred to; only this one may be used
    // from here on.
    click(again.BackgroundCheckBox);
    EXPECT_EQ(again.BackgroundLabel->text().toStdString(), "/opt/quillmere/jade.bmp");
}

TEST_F(GraphicsTest, OkWithNoLevelChosenStoresThreeD)
{
    // A level without a radio button of its own: the form opens with none chosen, and OK then
    // stores 2, the level of ThreeDRadioButton.
    settings.graphics_level = 9;
    auto& f = show();
    click(f.OKBitBtn);
    EXPECT_EQ(settings.graphics_level, 2);
}

TEST_F(GraphicsTest, CancelEscapeAndCloseChangeNothing)
{
    // Starts unticked, so that the tick made below is a real change and also enables the button
    // for loading a file.
    settings.bitmapped_background = false;
    const t_settings before = settings;
    const std::vector<std::pair<const char*, std::function<void(TGraphicsForm&)>>> ways = {
        {"Cancel", [this](TGraphicsForm& f) { click(f.BitBtn2); }},
        {"Esc", [](TGraphicsForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close box", [](TGraphicsForm& f) { f.close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        bool answered = false;
        // set_graphics does not return until its dialog closes, so the clicks are planned first
        // and run inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto* f = dynamic_cast<TGraphicsForm*>(QApplication::activeModalWidget());
            if (!f)
                return;  // the failure shows below as a lasting dialog
            // All four settings of the form are changed before it is left, so anything written
            // before OK would show in the comparison. The tick comes first because the file button
            // is disabled without it.
            click(f->BackgroundCheckBox);
            click(f->BackgroundButton);
            click(f->ThreeDRadioButton);
            f->WeekNumbersCheckBox->click();
            answered = true;
            close(*f);
        });
        EXPECT_FALSE(app::set_graphics(nullptr, settings));
        // Shows that the form was found and changed; without this an unchanged result would prove
        // nothing.
        EXPECT_TRUE(answered);
        EXPECT_TRUE(same(settings, before));
    }
}

// Runs the whole command with its modal dialog, where most tests above click through a form that
// is merely shown.
TEST_F(GraphicsTest, SetGraphicsIsTrueWhenConfirmed)
{
    QTimer::singleShot(0, [this] {
        if (auto* f = dynamic_cast<TGraphicsForm*>(QApplication::activeModalWidget())) {
            click(f->MinRadioButton);
            click(f->OKBitBtn);
        }
    });
    EXPECT_TRUE(app::set_graphics(nullptr, settings));
    EXPECT_EQ(settings.graphics_level, 0);
}

TEST_F(GraphicsTest, IsLaidOutInDesignUnitsScaledToTheScreen)
{
    auto& f = show();
    // The layout is drawn for 120 dots per inch. At 96 the scale is 0.8, so the width of 377
    // becomes 301.6 and is rounded to 302. Each number is scaled and rounded by itself.
    const double scale = f.logicalDpiX() / 120.0;
    EXPECT_EQ(f.windowTitle(), "Graphics");
    // The week numbers' box adds a row of 30 above the buttons.
    EXPECT_EQ(f.size(), QSize(qRound(377 * scale), qRound(314 * scale)));
    EXPECT_EQ(f.OKBitBtn->geometry(), QRect(qRound(5 * scale), qRound(281 * scale), qRound(92 * scale),
                                            qRound(31 * scale)));
    EXPECT_EQ(f.WeekNumbersCheckBox->text(), "&Week numbers");
    // The label's place is therefore counted from the group box, not from the form.
    EXPECT_EQ(f.BackgroundLabel->parentWidget(), static_cast<QWidget*>(f.BackgroundGroupBox));
}

}  // namespace

// The stored bitmap path after a move of the program folder: the default
// bitmap is found in the new folder; anything else stays as stored.
TEST(ResolvedBitmapFile, DefaultBitmapFollowsTheProgramFolder)
{
    // Two real folders, each holding one of the files: the new one has jade.bmp, the old one only
    // mine.bmp.
    QTemporaryDir old_dir, new_dir;
    ASSERT_TRUE(old_dir.isValid() && new_dir.isValid());
    const std::string old_folder = old_dir.path().toStdString() + "/";
    const std::string new_folder = new_dir.path().toStdString() + "/";
    // Makes an empty file, which is enough because only its existence counts here. A failed
    // assertion leaves the lambda, not the test.
    auto touch = [](const std::string& p) {
        QFile f(QString::fromStdString(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(new_folder + "jade.bmp");
    touch(old_folder + "mine.bmp");
    // Nothing exists below this folder, so each path in it stands for a file that has gone
    // missing.
    const std::string gone = "/nonexistent-folder-quill/";
    struct t_case {
        const char* name;
        std::string stored;
        std::string expected;
    };
    // A path is replaced only if its file is missing, its name is exactly jade.bmp and the program
    // folder has a file of that name. Each of the other rows, and the check after the loop, breaks
    // one of these conditions and gets its path back unchanged.
    const t_case cases[] = {
        {"stale default moves to the folder's own", gone + "jade.bmp", new_folder + "jade.bmp"},
        {"existing file stays", old_folder + "mine.bmp", old_folder + "mine.bmp"},
        {"missing other file stays", gone + "mine.bmp", gone + "mine.bmp"},
        {"name must match exactly", gone + "jade.bmp.old", gone + "jade.bmp.old"},
        {"empty stays empty", "", ""},
    };
    for (const t_case& c : cases)
        EXPECT_EQ(settings::resolved_bitmap_file(c.stored, new_folder), c.expected) << c.name;
    // No jade.bmp in the program folder either: the stored path stays.
    EXPECT_EQ(settings::resolved_bitmap_file(gone + "jade.bmp", old_folder), gone + "jade.bmp");
}
