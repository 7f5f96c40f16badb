#include "session/message_session.h"

#include <algorithm>
#include <chrono>

#include <QTimer>

#include "session/session_texts.h"
#include "messages/archive.h"
#include "messages/mess_list.h"
#include "messages/outside_change.h"
#include "messages/message_entry.h"
#include "platform/datetime.h"
#include "platform/session_files.h"
#include "platform/text_file.h"

namespace session {

namespace {

int64_t steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

t_message_session::t_message_session(QObject& owner, t_prompts prompts, std::string message_path,
                                     std::string archive_path)
    : prompts_(std::move(prompts)),
      message_path_(std::move(message_path)),
      archive_path_(std::move(archive_path))
{
    save_timer_ = new QTimer(&owner);
    save_timer_->setSingleShot(true);
    QObject::connect(save_timer_, &QTimer::timeout, &owner, [this] { save_due(); });
}

t_message_session::~t_message_session() = default;

void t_message_session::open(const std::string& backup_path, int32_t expiry_days, double now)
{
    list_ = std::make_unique<messages::t_mess_list>();
    expiry_days_ = expiry_days;
    try {
        messages::load_messages(message_path_, backup_path, expiry_days, now, *list_, unread_);
    } catch (...) {
        stamp_ = platform::file_stamp(message_path_);
        throw;
    }
    // A clock that ran ahead at an earlier start archived records whose
    // blocks have not expired by this clock: they come back.
    messages::restore_from_archive(archive_path_, message_path_, expiry_days, now, *list_, unread_);
    stamp_ = platform::file_stamp(message_path_);
}

void t_message_session::take_in_outside_change()
{
    const auto now_there = platform::file_stamp(message_path_);
    // A file that is gone is written anew from the list; one that could not
    // be read at the start is read by the save itself.
    if (!now_there || now_there == stamp_ || unread_.file_unreadable)
        return;
    const auto bytes = platform::read_file_if_exists(message_path_);
    if (!bytes)
        return;
    messages::take_in_outside_change(*bytes, expiry_days_, platform::now(), *list_, unread_);
    stamp_ = now_there;
    if (notice_ && !ended_ && !closing_)
        notice_(outside_change_text(message_path_));
}

void t_message_session::save()
{
    take_in_outside_change();
    messages::save_messages_archived(message_path_, archive_path_, *list_, unread_);
    stamp_ = platform::file_stamp(message_path_);
    schedule_.saved();
}

bool t_message_session::save_overdue() const
{
    const auto due = schedule_.due();
    return list_ && !ended_ && !closing_ && due && *due <= steady_ms();
}

void t_message_session::note_change(bool deletion)
{
    schedule_.changed(steady_ms(), deletion);
    const auto due = schedule_.due();
    save_timer_->start(static_cast<int>(std::max<int64_t>(0, *due - steady_ms())));
}

void t_message_session::save_due()
{
    save_timer_->stop();  // when called directly, as tests do
    // A close does its own save; after it there is nothing left to save.
    if (ended_ || closing_ || !list_ || !schedule_.unsaved())
        return;
    const auto failure = failure_of([&] { save(); });
    if (!failure)
        return;
    schedule_.failed();
    if (!autosave_failure_reported_) {
        autosave_failure_reported_ = true;
        prompts_.report(autosave_failed_text(message_path_, *failure));
    }
}

bool t_message_session::close()
{
    if (!list_)
        return true;
    closing_ = true;
    const bool may_end = [&] {
        const auto failure = failure_of([&] { save(); });
        if (!failure)
            return true;
        if (!close_save_failed_) {
            // The list stays intact; closing again repeats the save.
            close_save_failed_ = true;
            prompts_.report(*failure);
            return false;
        }
        // The save keeps failing: the user may have to give up the message
        // file, but not the messages, which go to a copy first.
        std::string rescue_error;
        const std::string rescue_path = write_rescue_copy(rescue_error);
        return prompts_.ask_yes_no(end_without_saving_text(message_path_, *failure, schedule_.unsaved_entries(),
                                                           schedule_.unsaved_deletions(), rescue_path, rescue_error));
    }();
    closing_ = false;
    if (may_end) {
        list_.reset();
        ended_ = true;
        save_timer_->stop();
    }
    return may_end;
}

int t_message_session::end_quietly(std::string& report)
{
    ended_ = true;
    save_timer_->stop();
    if (!list_)
        return 0;
    int status = 0;
    if (const auto failure = failure_of([&] { save(); })) {
        status = 1;
        report += "Quillmere: the messages could not be saved to " + message_path_ + ": " + *failure + "\n";
        std::string rescue_error;
        const std::string rescue_path = write_rescue_copy(rescue_error);
        if (rescue_path.empty())
            report += "Quillmere: no copy of them could be written either: " + rescue_error + "\n";
        else
            report += "Quillmere: a copy of all messages was written to " + rescue_path + "\n";
    }
    list_.reset();
    return status;
}

std::string t_message_session::write_rescue_copy(std::string& error)
{
    std::string path;
    if (const auto failure = failure_of([&] {
            path = platform::write_rescue_copy(messages::rescue_text(*list_, unread_), platform::now(),
                                               platform::permission_bits(message_path_).value_or(07777));
        }))
        error = *failure;
    return path;
}

}  // namespace session
