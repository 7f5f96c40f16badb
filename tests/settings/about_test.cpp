// The About box closes with OK by every way the user has.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "widgets/icon.h"
#include "settings/About.h"

namespace {

// exec() blocks, so each press is planned beforehand with a timer that fires once the box runs its
// own event loop. Every way gets a new box, and the flag shows that the press really took place.
TEST(AboutTest, EnterEscAndOkCloseTheBoxWithOk)
{
    // Keys go to the widget that has the focus, as they would from a keyboard, and to the form
    // only when nothing has it.
    const std::vector<std::pair<const char*, std::function<void(TAboutForm&)>>> ways = {
        {"Enter", [](TAboutForm& f) { QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Return); }},
        {"Esc", [](TAboutForm& f) { QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape); }},
        {"OK", [](TAboutForm& f) { QTest::mouseClick(f.OKBitBtn, Qt::LeftButton); }},
    };
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        TAboutForm form(nullptr);
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            // The press is made only when this very box is the active modal one.
            if (QApplication::activeModalWidget() == &form) {
                pressed = true;
                press(form);
            }
        });
        // A box that stays open would hang here; the guard closes it as a
        // failure instead.
        QTimer::singleShot(3000, &form, [&form] { form.done(-1); });
        // The guard closes with -1, so a box that ignored the press fails here.
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_TRUE(pressed);
    }
}

TEST(AboutTest, ShowsProductVersionAndTheIconAtThirtyPixels)
{
    TAboutForm form(nullptr);
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(form.size(), QSize(252, 275));
    EXPECT_EQ(form.ProductLabel->text(), "Quillmere");
    EXPECT_TRUE(form.ProductLabel->font().bold());
    EXPECT_TRUE(form.ProductLabel->font().italic());
    EXPECT_EQ(form.VersionLabel->text(), "V e r s i o n    1 . 0 0");
    // Read out as words, not letter by letter.
    QAccessibleInterface* version = QAccessible::queryAccessibleInterface(form.VersionLabel);
    // The lines after this use the pointer, so the test must stop if there is no interface.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(QAccessible::Name), "Version 1.00");
    EXPECT_EQ(form.AboutIcon->geometry(), QRect(206, 234, 30, 30));
    EXPECT_FALSE(form.AboutIcon->pixmap().isNull());
    EXPECT_FALSE(widgets::quillmere_icon().isNull());
    // The default button is what lets Enter close the box.
    EXPECT_TRUE(form.OKBitBtn->isDefault());
}

}  // namespace
