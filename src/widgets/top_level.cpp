/*
 * Runs handlers so that what they throw ends as a message: guard() picks a text for the exception
 * and hands it to report_error(), which calls the reporter that was set or, while that is empty,
 * shows a modal box.
 */
#include "widgets/top_level.h"

#include <exception>

#include <QMessageBox>
#include <QString>

#include "platform/error.h"

namespace widgets {

namespace {

t_error_reporter& reporter()
{
    static t_error_reporter current;
    return current;
}

void show_error_box(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillmere"), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void set_error_reporter(t_error_reporter r)
{
    reporter() = std::move(r);
}

void report_error(QWidget* parent, const std::string& text)
{
    if (reporter())
        reporter()(parent, text);
    else
        show_error_box(parent, text);
}

bool guard(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
        // bad_alloc derives from std::exception, so it has to be caught first to get its own text.
        return true;
    } catch (const std::bad_alloc&) {
        report_error(parent, "Out of memory");
    } catch (const std::exception& error) {
        report_error(parent, error.what());
    } catch (...) {
        report_error(parent, "Unexpected error");
    }
    return false;
}

}  // namespace widgets
