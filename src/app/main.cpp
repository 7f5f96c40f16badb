// Program start: the application, its title, the main window, the event loop.
#include <QApplication>

#include "app/Main.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name the desktop shows for the program (task bar, window class).
    // Not the display name, which the desktop would append to every caption.
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    TMainForm form;
    form.show();
    return app.exec();
}
