// Shows one error box exactly as the program's top-level handler shows it, with
// the text given as the only argument. The end-to-end tests put a picture of it
// beside a picture of the box the program showed: equal pictures mean the
// program showed that text.
#include <QApplication>
#include <QString>

#include "platform/top_level.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
    if (argc != 2)
        return 2;
    platform::report_error(nullptr, argv[1]);
    return 0;
}
