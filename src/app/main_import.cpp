// File > Import... and Export..., and an .ics file opened from the file
// manager: the same engine as quillmere-messages import and export
// (session/ical_transfer.h, series/imported_series.h). The file is read off
// the window's thread; a recurring event a series holds becomes one
// repeating message in the window's series store, as the Repeat dialog
// makes one, and the other messages go into the window's own list, which its
// saves write, since the window holds the folder and the command could not
// write it now.
#include "app/Main.h"

#include <QFileInfo>

#include "session/import_runner.h"
#include "session/sync_runner.h"
#include "ical/import_merge.h"
#include "messages/activity_log.h"
#include "messages/mess_list.h"
#include "messages/message_file.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "series/imported_series.h"
#include "series/series_file.h"
#include "series/series_store.h"
#include "session/ical_transfer.h"
#include "widgets/dialogs.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

namespace {

constexpr const char* ics_filter_name = "iCalendar files";
constexpr const char* ics_filter_pattern = "*.ics";
constexpr const char* export_file_name = "quillmere.ics";
constexpr const char* already_reading = "An import is already being read; try again when it is done.";
// The question lists at most this many of the messages an import would add.
constexpr size_t lines_asked_about = 15;

// What the import added (or would add): the messages, then the series, as
// the command tells them.
std::string summary_of(const std::string& path, const ical::t_import_plan& plan,
                       const ical::t_ical_reading& reading, const series::t_series_import& made, bool dry_run)
{
    return path + "\n\n" + session::import_summary(plan, reading, dry_run) +
           series::imported_series_summary(made, dry_run);
}

std::string import_question(const std::string& path, const ical::t_import_plan& plan,
                            const ical::t_ical_reading& reading, const series::t_series_import& made)
{
    std::string text = "Import " + path + " into the messages?\n\n";
    const std::vector<std::string> lines = session::added_lines(plan);
    for (size_t i = 0; i < lines.size() && i < lines_asked_about; ++i)
        text += lines[i] + "\n";
    if (lines.size() > lines_asked_about)
        text += "... and " + std::to_string(lines.size() - lines_asked_about) + " more\n";
    if (!lines.empty())
        text += "\n";
    return text + session::import_summary(plan, reading, true) + series::imported_series_summary(made, true);
}

}  // namespace

void TMainForm::build_import()
{
    import_runner_ = new session::t_import_runner(
        this, [this](session::t_import_outcome& read) { widgets::guard(this, [&] { import_read(read); }); });
}

bool TMainForm::importing() const { return import_runner_ && import_runner_->reading(); }

void TMainForm::ImportItmClick()
{
    widgets::t_open_dialog dialog;
    dialog.title = "Import";
    dialog.filter_name = ics_filter_name;
    dialog.filter_pattern = ics_filter_pattern;
    if (dialog.execute(this))
        start_import(dialog.file_name, false);
}

void TMainForm::import_asked(const std::string& path)
{
    start_import(path, true);
}

void TMainForm::start_import(const std::string& path, bool ask_first)
{
    if (!session_->list())
        return;
    if (!import_runner_->read(path, platform::now(), ask_first))
        show_notice(already_reading);
}

void TMainForm::import_read(session::t_import_outcome& read)
{
    if (!read.error.empty())
        throw platform::t_error(read.error);
    if (closed_ || !session_->list())
        return;
    // Planned now, against the messages and series as they are, not as they
    // were when the reading began.
    const series::t_series_import made = take_series(read);
    const ical::t_import_plan plan = ical::plan_import(*session_->list(), read.reading.candidates);
    if (read.ask_first) {
        if (plan.added.empty() && made.added.empty()) {
            widgets::show_message(this, summary_of(read.path, plan, read.reading, made, true));
            return;
        }
        if (!widgets::ask_yes_no(this, import_question(read.path, plan, read.reading, made)))
            return;
    }
    if (!made.added.empty()) {
        try {
            series::add_imported_series(*series_, made);
        } catch (const platform::t_error& e) {
            throw platform::t_error(std::string(e.what()) + ". Nothing was imported.");
        }
        ViewItm->setEnabled(true);
        follow_reminders();
        CalendarPaintBox->update();
    }
    take_in(plan);
    widgets::show_message(this, summary_of(read.path, plan, read.reading, made, false));
}

series::t_series_import TMainForm::take_series(session::t_import_outcome& read)
{
    if (!series_)
        return {};
    series::t_series_import made = series::take_series_of(read.reading, series_->book(), read.now);
    // A series file that could not be read at the start takes no series: the
    // import stops before anything is added, as the command's does.
    if (!series_->readable() && !made.added.empty())
        throw platform::t_error(series_->path() +
                                ": could not be read at the start, so the file's repeating messages cannot be "
                                "added. Nothing was imported.");
    return made;
}

void TMainForm::take_in(const ical::t_import_plan& plan)
{
    if (plan.added.empty())
        return;
    const std::string moment = platform::date_time_to_str(platform::now());
    std::string lines;
    for (const ical::t_import_candidate& c : plan.added) {
        session_->list()->add(std::make_unique<messages::t_list_itm>(c.text, c.key.yr, c.key.mth, c.key.day,
                                                                     c.key.hr, c.key.qtr_hr));
        messages::note_entry(session_->unread(), c.key);
        lines += messages::log_line(moment, c.key, c.text);
    }
    // Saved as an entry is, by the save schedule.
    note_change(false);
    sync_runner_->user_changed();
    ViewItm->setEnabled(true);
    follow_reminders();
    CalendarPaintBox->update();
    try {
        // One append for the whole import, as the command makes it.
        platform::append_to_file(log_path_, lines);
    } catch (const platform::t_error& e) {
        throw platform::t_error(log_path_ + ": " + e.what() +
                                " (the messages were added, but not every one is in the log)");
    }
}

void TMainForm::ExportItmClick()
{
    if (!session_->list())
        return;
    widgets::t_open_dialog dialog;
    dialog.title = "Export";
    dialog.saving = true;
    dialog.filter_name = ics_filter_name;
    dialog.filter_pattern = ics_filter_pattern;
    dialog.file_name = export_file_name;
    if (!dialog.execute(this))
        return;
    std::string path = dialog.file_name;
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
        path += ".ics";
    session::refuse_own_file(program_folder_, path);
    const platform::t_date_time now = platform::now();
    std::vector<ical::t_component_ptr> events;
    size_t series_count = 0;
    if (series_ && series_->readable()) {
        series_count = series_->book().series.size();
        for (const series::t_series& s : series_->book().series)
            for (ical::t_component_ptr& e : series::series_events(s, now))
                events.push_back(std::move(e));
    }
    const size_t written = session::write_export(path, *session_->list(), now, std::move(events));
    widgets::show_message(this, session::export_summary(written, series_count, path));
}
