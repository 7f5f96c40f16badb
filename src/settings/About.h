#pragma once
// The About box: product, version, what the program is, its licence and
// where it keeps its files. Closed by OK, Enter or Esc.
#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The box shows the program's icon, widgets::quillmere_icon().
class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget* owner);

    QGroupBox* MainGroupBox;
    QLabel* ProductLabel;
    QLabel* VersionLabel;
    QFrame* DescriptionBevel;
    QLabel* DescriptionLabel;
    QLabel* LicenceLabel;
    QLabel* FilesLabel;
    QFrame* IconBevel;
    QLabel* AboutIcon;
    QPushButton* OKBitBtn;

protected:
    // Esc presses OK: the box has no other way out and closes with OK.
    void keyPressEvent(QKeyEvent* event) override;
};
