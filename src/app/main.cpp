#include <QApplication>

#include "app/Main.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
    TMainForm form;
    form.show();
    return app.exec();
}
