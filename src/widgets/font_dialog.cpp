/*
 * Runs a modal dialog for choosing a font and decides which font names the system can really
 * supply. t_font_dialog::execute either hands the call to a test answer or runs a t_font_form and
 * copies its result back when the form was accepted. The form keeps a working copy of the preset
 * font: chosen() lays the state of the widgets over it, update_sample() shows the outcome, and
 * confirm() checks the input before storing it. The edit fields and lists drive each other, so
 * selecting a row from typed text blocks the list's signals.
 */
#include "widgets/font_dialog.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "widgets/dialog_place.h"
#include "widgets/dialogs.h"

namespace widgets {

using canvas::blue_of;
using canvas::fs_bold;
using canvas::fs_italic;
using canvas::fs_strikeout;
using canvas::fs_underline;
using canvas::green_of;
using canvas::red_of;
using canvas::rgb;
using canvas::t_colour;
using canvas::t_font;
using canvas::t_font_style;

namespace {

// Shared by all t_font_dialog objects. While it is empty, execute shows the real dialog, so
// setting an empty function brings that back.
t_font_dialog::t_test_answer test_answer;

struct t_named_colour {
    const char* name;
    t_colour colour;
};

// The sixteen colours of the classic palette, as the effects part offers them.
constexpr std::array<t_named_colour, 16> named_colours = {{
    {"Black", rgb(0, 0, 0)},         {"Maroon", rgb(128, 0, 0)},     {"Green", rgb(0, 128, 0)},
    {"Olive", rgb(128, 128, 0)},     {"Navy", rgb(0, 0, 128)},       {"Purple", rgb(128, 0, 128)},
    {"Teal", rgb(0, 128, 128)},      {"Gray", rgb(128, 128, 128)},   {"Silver", rgb(192, 192, 192)},
    {"Red", rgb(255, 0, 0)},         {"Lime", rgb(0, 255, 0)},       {"Yellow", rgb(255, 255, 0)},
    {"Blue", rgb(0, 0, 255)},        {"Fuchsia", rgb(255, 0, 255)},  {"Aqua", rgb(0, 255, 255)},
    {"White", rgb(255, 255, 255)},
}};

// Style list rows, in the order of the bold and italic bits they set.
constexpr std::array<const char*, 4> style_names = {"Regular", "Italic", "Bold", "Bold Italic"};

constexpr std::array<int, 16> standard_sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Offered only under fd_limit_size, and only as far as the limits allow. With the default limits 5
// to 18 the list reads 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18.
constexpr std::array<int, 3> small_sizes = {5, 6, 7};

QColor qcolour(t_colour c)
{
    return QColor(static_cast<int>(red_of(c)), static_cast<int>(green_of(c)), static_cast<int>(blue_of(c)));
}

// Bold counts 2 and italic 1, which gives the index into style_names: bold alone is row 2, both
// together row 3. chosen() tests the same two bits of the row, so the order of style_names cannot
// change alone.
int style_row(t_font_style style)
{
    return ((style & fs_bold) ? 2 : 0) + ((style & fs_italic) ? 1 : 0);
}

// A family name without the foundry tag Qt adds when several foundries
// make a face ("Nimbus Sans [urw]"): the tag is no part of its name.
QString without_foundry(QString family)
{
    // In "Nimbus Sans [urw]" the tag is found at index 11 and the name is cut there. A name
    // without a tag gives -1 and is returned whole.
    const qsizetype tag = family.indexOf(QLatin1String(" ["));
    if (tag > 0)
        family.truncate(tag);
    return family;
}

// The family the font matcher (fontconfig's rules, through Qt) gives for a name.
QString matched_family(const QString& name)
{
    return without_foundry(QFontInfo(QFont(name)).family());
}

// A name that no system has: what it matches is the matcher's fallback.
constexpr const char* unknown_face = "Quillmere No Such Face 0x7f3a";

// Qt lists the generic names "Serif", "Sans Serif" and "Monospace" among the
// families, though each only stands for another family; a real family
// matches itself.
bool is_real_family(const QString& family)
{
    // The tag comes off both sides because the matched name has already lost it; "Nimbus Sans
    // [urw]" would otherwise not equal its own match.
    return matched_family(family).compare(without_foundry(family), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool face_is_available(const std::string& face)
{
    // An alias such as "Arial" or "Times New Roman" is matched to a
    // metric-compatible face here; a name that means nothing gets the same
    // fallback as a name that cannot exist.
    const QString name = QString::fromStdString(face).trimmed();
    if (name.isEmpty())
        return false;
    // The second test is for the fallback face itself. If unknown names fall back to DejaVu Sans,
    // then "DejaVu Sans" gets the same match as unknown_face and fails the first test, but it
    // matches its own name and so is available.
    return matched_family(name) != matched_family(QString::fromLatin1(unknown_face)) ||
           matched_family(name).compare(name, Qt::CaseInsensitive) == 0;
}

namespace {

QStringList listed_faces(unsigned options)
{
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        if ((options & fd_ansi_only) && !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            continue;
        if ((options & fd_true_type_only) && !QFontDatabase::isSmoothlyScalable(family))
            continue;
        if (!is_real_family(family))
            continue;
        // One entry per face, whatever foundries make it.
        faces << without_foundry(family);
    }
    faces.sort(Qt::CaseInsensitive);
    // Versions of one face from two foundries have become the same string by now, and the repeats
    // are dropped here.
    faces.removeDuplicates();
    return faces;
}

// The dialog window, which lives for one execute call. It works on result_, so the caller's font
// stays untouched until the form is accepted. Widgets for parts that the options hide are still
// created, because the connections and the selection helpers use them without a null check.
class t_font_form : public QDialog {
public:
    t_font_form(QWidget* parent, const t_font_dialog& d) : QDialog(parent), d_(d), result_(d.font)
    {
        setWindowTitle(QStringLiteral("Font"));
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

        const bool sizes = !(d.options & fd_no_size_sel);
        const bool styles = !(d.options & fd_no_style_sel);
        const bool effects = (d.options & fd_effects) != 0;

        auto* grid = new QGridLayout;
        face_edit_ = new QLineEdit(QString::fromStdString(result_.name));
        face_edit_->setObjectName(font_dialog_parts::face_edit);
        face_list_ = new QListWidget;
        face_list_->setObjectName(font_dialog_parts::face_list);
        face_list_->addItems(listed_faces(d.options));
        auto* face_label = new QLabel(QStringLiteral("&Font:"));
        face_label->setBuddy(face_edit_);
        grid->addWidget(face_label, 0, 0);
        grid->addWidget(face_edit_, 1, 0);
        grid->addWidget(face_list_, 2, 0);
        face_list_->setFixedSize(200, 160);
        face_edit_->setFixedWidth(200);

        style_list_ = new QListWidget;
        style_list_->setObjectName(font_dialog_parts::style_list);
        for (const char* name : style_names)
            style_list_->addItem(QString::fromLatin1(name));
        style_list_->setCurrentRow(style_row(result_.style));
        style_list_->setFixedSize(110, 160 + face_edit_->sizeHint().height() + 6);
        if (styles) {
            auto* style_label = new QLabel(QStringLiteral("Font st&yle:"));
            style_label->setBuddy(style_list_);
            grid->addWidget(style_label, 0, 1);
            grid->addWidget(style_list_, 1, 1, 2, 1);
        } else {
            // Kept as an unseen child so that its value still travels back.
            style_list_->setParent(this);
            // The explicit hide matters: showing a dialog also shows its children, except those
            // hidden explicitly.
            style_list_->hide();
        }

        size_edit_ = new QLineEdit(QString::number(result_.size));
        size_edit_->setObjectName(font_dialog_parts::size_edit);
        // The validator lets through text that may still become a number from 1 to 999, so the
        // field can be empty; confirm() therefore checks it again.
        size_edit_->setValidator(new QIntValidator(1, 999, size_edit_));
        size_list_ = new QListWidget;
        size_list_->setObjectName(font_dialog_parts::size_list);
        size_list_->setFixedSize(60, 160);
        size_edit_->setFixedWidth(60);
        auto offer = [&](int size) {
            if (!limited() || (size >= d.min_font_size && size <= d.max_font_size))
                size_list_->addItem(QString::number(size));
        };
        if (limited())
            for (int size : small_sizes)
                offer(size);
        for (int size : standard_sizes)
            offer(size);
        if (sizes) {
            auto* size_label = new QLabel(QStringLiteral("&Size:"));
            size_label->setBuddy(size_edit_);
            grid->addWidget(size_label, 0, 2);
            grid->addWidget(size_edit_, 1, 2);
            grid->addWidget(size_list_, 2, 2);
        } else {
            size_edit_->setParent(this);
            size_list_->setParent(this);
            size_edit_->hide();
            size_list_->hide();
        }

        auto* lower = new QHBoxLayout;
        effects_ = new QGroupBox(QStringLiteral("Effects"));
        effects_->setObjectName(font_dialog_parts::effects);
        auto* effects_layout = new QVBoxLayout(effects_);
        strikeout_ = new QCheckBox(QStringLiteral("Stri&keout"));
        strikeout_->setObjectName(font_dialog_parts::strikeout);
        strikeout_->setChecked(result_.style & fs_strikeout);
        underline_ = new QCheckBox(QStringLiteral("&Underline"));
        underline_->setObjectName(font_dialog_parts::underline);
        underline_->setChecked(result_.style & fs_underline);
        colour_ = new QComboBox;
        colour_->setObjectName(font_dialog_parts::colour);
        fill_colours();
        auto* colour_label = new QLabel(QStringLiteral("&Color:"));
        colour_label->setBuddy(colour_);
        effects_layout->addWidget(strikeout_);
        effects_layout->addWidget(underline_);
        effects_layout->addWidget(colour_label);
        effects_layout->addWidget(colour_);
        lower->addWidget(effects_);
        effects_->setVisible(effects);

        auto* sample_box = new QGroupBox(QStringLiteral("Sample"));
        auto* sample_layout = new QVBoxLayout(sample_box);
        sample_ = new QLabel(QStringLiteral("AaBbYyZz"));
        sample_->setObjectName(font_dialog_parts::sample);
        sample_->setAlignment(Qt::AlignCenter);
        sample_->setMinimumSize(180, 60);
        sample_->setFrameShape(QFrame::StyledPanel);
        sample_->setFrameShadow(QFrame::Sunken);
        sample_->setAutoFillBackground(true);
        sample_layout->addWidget(sample_);
        lower->addWidget(sample_box, 1);
        grid->addLayout(lower, 3, 0, 1, 3);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
        // OK leads to confirm() and not straight to accept(), so that bad input can keep the
        // dialog open.
        connect(buttons, &QDialogButtonBox::accepted, this, &t_font_form::confirm);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* outer = new QHBoxLayout(this);
        outer->addLayout(grid, 1);
        outer->addWidget(buttons, 0, Qt::AlignTop);
        outer->setSizeConstraint(QLayout::SetFixedSize);

        select_face(face_edit_->text());
        select_size(size_edit_->text());
        // From row to text. setText does not emit textEdited, so this does not call back into
        // select_face(). The text is empty when no row is current, and the edit field then keeps
        // what it has.
        connect(face_list_, &QListWidget::currentTextChanged, this, [this](const QString& face) {
            if (!face.isEmpty() && face_edit_->text() != face)
                face_edit_->setText(face);
            update_sample();
        });
        connect(face_edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
            select_face(text);
            update_sample();
        });
        connect(size_list_, &QListWidget::currentTextChanged, this, [this](const QString& size) {
            if (!size.isEmpty() && size_edit_->text() != size)
                size_edit_->setText(size);
            update_sample();
        });
        connect(size_edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
            select_size(text);
            update_sample();
        });
        connect(style_list_, &QListWidget::currentRowChanged, this, [this] { update_sample(); });
        connect(strikeout_, &QCheckBox::toggled, this, [this] { update_sample(); });
        connect(underline_, &QCheckBox::toggled, this, [this] { update_sample(); });
        connect(colour_, &QComboBox::currentIndexChanged, this, [this] { update_sample(); });
        update_sample();
        face_edit_->setFocus();
        face_edit_->selectAll();
    }

    const t_font& result() const { return result_; }

private:
    bool limited() const { return (d_.options & fd_limit_size) != 0; }

    // Adds a row per palette colour with the colour as item data, which chosen() reads back, so a
    // row's text has no effect on the result. The row of the preset colour is noted while adding:
    // Navy, the fifth entry, is added at a count of 5 and gives index 4.
    void fill_colours()
    {
        int current = -1;
        for (const auto& named : named_colours) {
            QPixmap swatch(24, 12);
            swatch.fill(qcolour(named.colour));
            colour_->addItem(QIcon(swatch), QString::fromLatin1(named.name), named.colour);
            if (named.colour == result_.color)
                current = colour_->count() - 1;
        }
        if (current < 0) {
            // A colour from outside the palette stays choosable as it is.
            QPixmap swatch(24, 12);
            swatch.fill(qcolour(result_.color));
            colour_->addItem(QIcon(swatch), QStringLiteral("Custom"), result_.color);
            current = colour_->count() - 1;
        }
        colour_->setCurrentIndex(current);
    }

    // Selects the row for a typed text: a whole name if one matches regardless of case, otherwise
    // the first that begins with the text. With "Courier" and "Courier New" listed, "cour" selects
    // "Courier".
    void select_face(const QString& text)
    {
        const auto exact = face_list_->findItems(text, Qt::MatchFixedString);
        const auto found = exact.isEmpty() ? face_list_->findItems(text, Qt::MatchStartsWith) : exact;
        // Without this the list's handler would copy the selected name into the edit field while
        // the user is still typing, turning a first letter into a whole face name.
        QSignalBlocker block(face_list_);
        // An empty text is a prefix of every name and would select the first row, so it clears the
        // selection instead.
        if (!text.isEmpty() && !found.isEmpty()) {
            face_list_->setCurrentItem(found.front());
            face_list_->scrollToItem(found.front());
        } else {
            face_list_->setCurrentRow(-1);
        }
    }

    void select_size(const QString& text)
    {
        // Sizes match as whole texts, since a prefix search would take a typed "1" for 10.
        const auto found = size_list_->findItems(text, Qt::MatchExactly);
        QSignalBlocker block(size_list_);
        if (!found.isEmpty())
            size_list_->setCurrentItem(found.front());
        else
            size_list_->setCurrentRow(-1);
    }

    // Starts from result_, so that whatever the options hide keeps its preset value. It does not
    // validate: a size that is not a positive number leaves the preset size in place, which lets
    // the sample follow half-typed input. For that reason confirm() has to read the size text
    // itself.
    t_font chosen() const
    {
        t_font f = result_;
        f.name = face_edit_->text().trimmed().toStdString();
        if (!(d_.options & fd_no_size_sel)) {
            bool ok = false;
            const int size = size_edit_->text().toInt(&ok);
            if (ok && size > 0)
                f.size = size;
        }
        if (!(d_.options & fd_no_style_sel)) {
            // No selected row (-1) counts as Regular; taken as bits, -1 would set both bold and
            // italic.
            const int row = style_list_->currentRow() < 0 ? 0 : style_list_->currentRow();
            // Clears both bits before setting them from the row and leaves underline and strikeout
            // alone. Row 2 gives bold without italic.
            f.style = static_cast<t_font_style>((f.style & ~(fs_bold | fs_italic)) | ((row & 2) ? fs_bold : 0) |
                                                ((row & 1) ? fs_italic : 0));
        }
        // Without fd_effects a preset underline, strikeout or colour passes through unchanged,
        // since the user was not shown it.
        if (d_.options & fd_effects) {
            f.style = static_cast<t_font_style>((f.style & ~(fs_underline | fs_strikeout)) |
                                                (underline_->isChecked() ? fs_underline : 0) |
                                                (strikeout_->isChecked() ? fs_strikeout : 0));
            f.color = colour_->currentData().toUInt();
        }
        return f;
    }

    // The face from installed_face() is used for the sample label alone; the name handed back to
    // the caller stays the one in the edit field.
    void update_sample()
    {
        const t_font f = chosen();
        QFont font(QString::fromStdString(installed_face(f.name)));
        // setPointSize takes sizes above 0 only, and chosen() can pass on a preset that is not.
        font.setPointSize(f.size > 0 ? f.size : 1);
        font.setBold(f.style & fs_bold);
        font.setItalic(f.style & fs_italic);
        font.setUnderline(f.style & fs_underline);
        font.setStrikeOut(f.style & fs_strikeout);
        sample_->setFont(font);
        QPalette palette = sample_->palette();
        palette.setColor(QPalette::WindowText, qcolour(f.color));
        sample_->setPalette(palette);
    }

    // Checks the face, then the size, and stops at the first failure with a message and the focus
    // on the field concerned. Returning without accept() leaves exec() running, so the user can
    // correct the entry. result_ is set before accept() because execute reads it once exec()
    // returns.
    void confirm()
    {
        const t_font f = chosen();
        const QString face = QString::fromStdString(f.name);
        const bool listed = !face_list_->findItems(face, Qt::MatchFixedString).isEmpty();
        // The preset face is accepted as it stands even when this system only
        // has a substitute for it, so that OK without a change keeps it; a
        // typed name that the system maps to a face of its own ("Arial") is
        // accepted and kept as typed.
        if (face.isEmpty() || (!listed && f.name != d_.font.name && !face_is_available(f.name))) {
            QMessageBox::information(this, windowTitle(),
                                     QStringLiteral("There is no font with that name.\n"
                                                    "Choose a font from the list of fonts."));
            face_edit_->setFocus();
            return;
        }
        if (!(d_.options & fd_no_size_sel)) {
            bool ok = false;
            const int size = size_edit_->text().toInt(&ok);
            // Both limits are inclusive: with 5 to 18, a size of 18 passes and 20 is refused. Text
            // that is not a number gives 0 and clears ok, which is tested as well.
            const bool in_range = limited() ? (size >= d_.min_font_size && size <= d_.max_font_size) : size > 0;
            if (!ok || !in_range) {
                const QString text = limited() ? QStringLiteral("Size must be between %1 and %2 points.")
                                                     .arg(d_.min_font_size)
                                                     .arg(d_.max_font_size)
                                               : QStringLiteral("Size must be a number.");
                QMessageBox::information(this, windowTitle(), text);
                size_edit_->setFocus();
                size_edit_->selectAll();
                return;
            }
        }
        result_ = f;
        accept();
    }

    // Refers to the t_font_dialog whose execute created the form, so that object must outlive it.
    // Its font still holds the preset name that confirm() compares with.
    const t_font_dialog& d_;
    t_font result_;
    QLineEdit* face_edit_ = nullptr;
    QListWidget* face_list_ = nullptr;
    QListWidget* style_list_ = nullptr;
    QLineEdit* size_edit_ = nullptr;
    QListWidget* size_list_ = nullptr;
    QGroupBox* effects_ = nullptr;
    QCheckBox* strikeout_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLabel* sample_ = nullptr;
};

}  // namespace

bool t_font_dialog::execute(QWidget* parent)
{
    // The test answer receives the dialog object itself and can change font directly; no window is
    // made.
    if (test_answer)
        return test_answer(*this);
    t_font_form form(parent, *this);
    open_over_owner(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    font = form.result();
    return true;
}

void t_font_dialog::set_test_answer(t_test_answer answer)
{
    test_answer = std::move(answer);
}

}  // namespace widgets
