/*
 * Builds a dialog of fixed size from labels and frames at fixed pixel positions, each placed
 * relative to its parent widget. The constructor does all the work, and the parents own the
 * widgets, so nothing is deleted by hand. The OK button is the centre of closing: a click, Enter
 * through the default button and a plain Esc all end in accept.
 */
#include "settings/About.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "widgets/dialogs.h"
#include "widgets/icon.h"
#include "platform/program_folder.h"
#include "widgets/dialog_place.h"
#include "settings/version.h"

namespace {

// The frame belongs to parent, which deletes it; the caller only borrows the pointer.
QFrame* sunken_frame(QWidget* parent, int left, int top, int width, int height)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(left, top, width, height);
    return f;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(widgets::design_font("MS Sans Serif", -11));
    setFixedSize(252, 275);
    // Over the main window, where the user looks, not at a fixed place.
    widgets::open_over_owner(*this);

    MainGroupBox = new QGroupBox(this);
    MainGroupBox->setGeometry(0, 0, 251, 219);

    ProductLabel = new QLabel(QStringLiteral("Quillmere"), MainGroupBox);
    QFont product = widgets::design_font("Arial", -28);
    product.setBold(true);
    product.setItalic(true);
    ProductLabel->setFont(product);
    ProductLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ProductLabel->setGeometry(45, 14, 157, 45);

    // The label shows a letter-spaced form, so the accessible name is made from the label's own
    // text turned back into words.
    const std::string version = std::string("Version ") + settings::program_version;
    VersionLabel = new QLabel(QString::fromStdString(settings::letter_spaced(version)), MainGroupBox);
    // Read out as the words, not letter by letter.
    VersionLabel->setAccessibleName(QString::fromStdString(settings::spaced_words(VersionLabel->text().toStdString())));
    VersionLabel->setFont(widgets::design_font("Arial", -13));
    VersionLabel->setGeometry(56, 42, 121, 16);

    const QFont small = widgets::design_font("Arial", -12);
    DescriptionBevel = sunken_frame(MainGroupBox, 56, 68, 137, 65);
    // A child of the bevel, so its place counts from the bevel's corner: 133 by 61 at 2, 2 leaves
    // 2 pixels free on each side of 137 by 65.
    DescriptionLabel = new QLabel(QStringLiteral("A calendar of\nnested blocks of time\nthat you zoom into"),
                                  DescriptionBevel);
    DescriptionLabel->setFont(small);
    DescriptionLabel->setAlignment(Qt::AlignCenter);
    DescriptionLabel->setGeometry(2, 2, 133, 61);

    LicenceLabel = new QLabel(QStringLiteral("Free software under the MIT licence"), MainGroupBox);
    LicenceLabel->setFont(small);
    LicenceLabel->move(3, 160);
    LicenceLabel->adjustSize();

    // The words follow where the files really are, and the tooltip below gives the full folder.
    FilesLabel = new QLabel(platform::runs_installed() ? QStringLiteral("Keeps your files in\nyour own data folder")
                                                       : QStringLiteral("Keeps its files in the\nprogram's own folder"),
                            MainGroupBox);
    FilesLabel->setFont(small);
    FilesLabel->move(47, 180);
    FilesLabel->adjustSize();
    FilesLabel->setToolTip(QString::fromStdString(platform::program_folder()));

    IconBevel = sunken_frame(this, 192, 224, 57, 49);
    // A sibling of IconBevel made after it, so it is drawn on top. Its 30 by 30 pixels at 206, 234
    // sit in the middle of the frame, and the picture is scaled to fit them.
    AboutIcon = new QLabel(this);
    AboutIcon->setGeometry(206, 234, 30, 30);
    AboutIcon->setScaledContents(true);
    AboutIcon->setPixmap(QPixmap::fromImage(widgets::quillmere_icon_image()));

    OKBitBtn = new QPushButton(widgets::about_ok_glyph(), QStringLiteral("&OK"), this);
    OKBitBtn->setFont(small);
    OKBitBtn->setIconSize(QSize(20, 20));
    OKBitBtn->setGeometry(0, 224, 57, 49);
    // As the default button, OK also answers Enter.
    OKBitBtn->setDefault(true);
    OKBitBtn->setFocus();
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // QDialog itself would answer Esc with reject; clicking the button gives the same accepted
    // result as OK. With a modifier held, the key goes to QDialog as usual.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OKBitBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
