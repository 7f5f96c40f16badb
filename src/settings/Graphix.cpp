#include "settings/Graphix.h"

#include <cmath>
#include <filesystem>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "widgets/icon.h"
#include "platform/program_folder.h"
#include "widgets/dialog_place.h"

namespace {
// The form was laid out on a screen of this resolution; every length is
// scaled from it to the screen in use.
constexpr double design_ppi = 120.0;
// The row the week numbers' box adds above the buttons, in design units.
constexpr int week_numbers_row = 30;

// A group box with its caption on the frame line. The controls' places were
// laid out for that; a style that starts the frame below the caption would
// run it through the check box and the button.
class t_captioned_box : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics metrics(font());
        // An etched line: dark, with a light line just inside and below it.
        const int top = metrics.height() / 2;
        const QRect line(0, top, width() - 2, height() - top - 2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(line);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(line.translated(1, 1));
        const QString caption = title();
        const QRect text(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
        p.fillRect(text, palette().window());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, caption);
    }
};

}  // namespace

int TGraphicsForm::du(int design) const
{
    return static_cast<int>(std::lround(design * logicalDpiX() / design_ppi));
}

TGraphicsForm::TGraphicsForm(QWidget* owner, settings::t_settings& settings)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings)
{
    setObjectName(QStringLiteral("GraphicsForm"));
    setWindowTitle(QStringLiteral("Graphics"));
    setFont(widgets::design_font("MS Sans Serif", -14, static_cast<int>(design_ppi)));
    // Taller than the first design by the row of the week numbers' box.
    setFixedSize(du(377), du(284 + week_numbers_row));
    // Over the main window, where the user looks, not at a fixed place.
    widgets::open_over_owner(*this);

    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(du(left), du(top), du(width), du(height));
    };

    BackgroundGroupBox = new t_captioned_box(QStringLiteral("Background"), this);
    place(BackgroundGroupBox, 5, 5, 365, 85);
    BackgroundCheckBox = new QCheckBox(QStringLiteral("Bitmapped Background"), BackgroundGroupBox);
    place(BackgroundCheckBox, 10, 20, 173, 21);
    BackgroundButton = new QPushButton(QStringLiteral("Load Bitmap"), BackgroundGroupBox);
    place(BackgroundButton, 187, 15, 164, 31);
    BackgroundLabel = new QLabel(BackgroundGroupBox);
    place(BackgroundLabel, 10, 59, 341, 16);

    GraphicsGroupBox = new t_captioned_box(QStringLiteral("Graphics Level"), this);
    place(GraphicsGroupBox, 5, 98, 365, 144);
    Label1 = new QLabel(
        QStringLiteral("Choose the option which results in acceptable looks and speed of operation, on your PC."),
        GraphicsGroupBox);
    // The sentence is longer than the label is wide: it wraps inside the
    // label's fixed height rather than being cut off.
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, 20, 25, 336, 35);
    MinRadioButton = new QRadioButton(QStringLiteral("Minimal (Displays quickest)"), GraphicsGroupBox);
    place(MinRadioButton, 39, 64, 199, 21);
    TwoDRadioButton = new QRadioButton(QStringLiteral("2D"), GraphicsGroupBox);
    place(TwoDRadioButton, 39, 89, 139, 21);
    ThreeDRadioButton = new QRadioButton(QStringLiteral("3D (demands more from your PC)"), GraphicsGroupBox);
    place(ThreeDRadioButton, 39, 113, 282, 21);

    WeekNumbersCheckBox = new QCheckBox(QStringLiteral("&Week numbers"), this);
    place(WeekNumbersCheckBox, 15, 249, 250, 21);

    OKBitBtn = new QPushButton(widgets::ok_glyph(), QStringLiteral("&OK"), this);
    place(OKBitBtn, 5, 251 + week_numbers_row, 92, 31);
    OKBitBtn->setDefault(true);
    BitBtn2 = new QPushButton(widgets::cancel_glyph(), QStringLiteral("&Cancel"), this);
    place(BitBtn2, 108, 251 + week_numbers_row, 93, 31);

    BackBmpDialog.filter_name = ".bmp files";
    BackBmpDialog.filter_pattern = "*.bmp";

    connect(BackgroundCheckBox, &QCheckBox::toggled, this, [this] { BackgroundCheckBoxClick(); });
    connect(BackgroundButton, &QPushButton::clicked, this, [this] { BackgroundButtonClick(); });
    connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TGraphicsForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TGraphicsForm::FormShow()
{
    BackgroundCheckBox->setChecked(settings_.bitmapped_background);
    // Also when the box was already in that state, so that label and button
    // always agree with it.
    BackgroundCheckBoxClick();
    switch (settings_.graphics_level) {
    case 0: MinRadioButton->setChecked(true); break;
    case 1: TwoDRadioButton->setChecked(true); break;
    case 2: ThreeDRadioButton->setChecked(true); break;
    default: break;
    }
    WeekNumbersCheckBox->setChecked(settings_.week_numbers);
}

void TGraphicsForm::BackgroundCheckBoxClick()
{
    if (BackgroundCheckBox->isChecked()) {
        // The stored file, not one chosen since the dialog opened.
        BackgroundLabel->setText(QString::fromStdString(settings_.background_bitmap_file));
        BackgroundButton->setEnabled(true);
    } else {
        BackgroundLabel->clear();
        BackgroundButton->setEnabled(false);
    }
    BackgroundLabel->setToolTip(BackgroundLabel->text());
}

void TGraphicsForm::BackgroundButtonClick()
{
    // The file dialog opens where the bitmap shown lies, or in the program
    // folder when that folder is gone, never in the folder the program was
    // started from.
    const std::string shown = BackgroundLabel->text().toStdString();
    std::error_code error;
    const std::filesystem::path shown_folder = std::filesystem::path(shown).parent_path();
    const bool usable = !shown.empty() && shown_folder.is_absolute() &&
                        std::filesystem::is_directory(shown_folder, error);
    BackBmpDialog.folder = usable ? shown_folder.string() : platform::program_folder();
    BackBmpDialog.file_name = usable && std::filesystem::is_regular_file(shown, error) ? shown : std::string();
    // Only shown here; stored at OK, and never opened by this dialog.
    if (BackBmpDialog.execute(this)) {
        BackgroundLabel->setText(QString::fromStdString(BackBmpDialog.file_name));
        BackgroundLabel->setToolTip(BackgroundLabel->text());
    }
}

void TGraphicsForm::OKBitBtnClick()
{
    settings_.bitmapped_background = BackgroundCheckBox->isChecked();
    // The stored path keeps its own bytes unless another file was chosen:
    // shown through the label, a name that is not UTF-8 would lose them.
    const QString shown = BackgroundLabel->text();
    if (!shown.isEmpty() && shown != QString::fromStdString(settings_.background_bitmap_file))
        settings_.background_bitmap_file = shown.toStdString();
    if (MinRadioButton->isChecked())
        settings_.graphics_level = 0;
    else if (TwoDRadioButton->isChecked())
        settings_.graphics_level = 1;
    else
        settings_.graphics_level = 2;
    settings_.week_numbers = WeekNumbersCheckBox->isChecked();
    accept();
}
