#include "app/single_instance.h"

#include <QApplication>
#include <QWidget>


namespace app {

void bring_forward(QWidget& window, const std::string& token)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // Qt's Wayland connection hands this token to the desktop with the
    // activation request it makes at once; nothing started later inherits it.
    if (!token.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    // A dialog open over the window is where the user goes on.
    QWidget* front = QApplication::activeModalWidget();
    if (front)
        front->raise();
    else
        front = &window;
    front->activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace app
