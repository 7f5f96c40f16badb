#include "session/message_session.h"

#include <algorithm>
#include <chrono>

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include "session/session_texts.h"
#include "messages/archive.h"
#include "messages/mess_list.h"
#include "messages/save_notices.h"
#include "messages/message_entry.h"
#include "platform/datetime.h"
#include "platform/session_files.h"
#include "platform/still_file.h"
#include "platform/text_file.h"

namespace session {

namespace {

int64_t steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long a save put off by a file being written waits before it is tried
// again, and how long the end of the session waits for that file at most.
constexpr int save_retry_ms = 1'000;
constexpr int end_retry_ms = 100;
constexpr int64_t end_wait_ms = 3'000;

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
        file_.stamp = platform::file_stamp(message_path_);
        throw;
    }
    // A clock that ran ahead at an earlier start archived records whose
    // blocks have not expired by this clock: they come back.
    messages::restore_from_archive(archive_path_, message_path_, expiry_days, now, *list_, unread_);
    file_.stamp = platform::file_stamp(message_path_);
    // Every display pass looks messages up: the index is made here, with the
    // loading, rather than in the first pass.
    list_->make_index();
}

messages::t_guarded_save t_message_session::save(messages::t_when_moving when_moving)
{
    const messages::t_guarded_save result =
        messages::save_guarded(message_path_, archive_path_, *list_, unread_, file_, expiry_days_, platform::now(),
                               when_moving, platform::wall_clock_ns());
    if (!result.saved)
        return result;
    schedule_.saved();
    if (notice_ && !ended_ && !closing_) {
        if (result.kept_records > 0 && !older_copy_told_) {
            older_copy_told_ = true;
            notice_(messages::older_copy_text(message_path_, result.kept_records));
        } else if (result.took_outside) {
            notice_(outside_change_text(message_path_));
        }
    }
    return result;
}

void t_message_session::save_at_end(const std::function<void()>& wait, std::string& kept_aside)
{
    const int64_t deadline = steady_ms() + end_wait_ms;
    for (;;) {
        const bool last = steady_ms() >= deadline;
        const auto result = save(last ? messages::t_when_moving::keep_both : messages::t_when_moving::put_off);
        if (result.saved) {
            kept_aside = result.kept_aside;
            return;
        }
        wait();
    }
}

bool t_message_session::save_overdue() const
{
    const auto due = schedule_.due();
    return list_ && !ended_ && !closing_ && due && *due <= steady_ms() && retry_at_ <= steady_ms();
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
    bool put_off = false;
    const auto failure = failure_of([&] { put_off = !save(messages::t_when_moving::put_off).saved; });
    if (put_off) {
        // Another program is writing the file: the window does not wait for
        // it, the save comes again shortly.
        retry_at_ = steady_ms() + save_retry_ms;
        save_timer_->start(save_retry_ms);
        return;
    }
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
        std::string kept_aside;
        // The window stays served while it waits: the close's own boxes
        // wait the same way.
        const auto wait = [] {
            QEventLoop loop;
            QTimer::singleShot(end_retry_ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        const auto failure = failure_of([&] { save_at_end(wait, kept_aside); });
        if (!failure) {
            if (!kept_aside.empty())
                prompts_.tell(messages::kept_aside_text(message_path_, kept_aside));
            return true;
        }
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
    std::string kept_aside;
    // The process is ending: there is no window left to serve meanwhile.
    const auto wait = [] { ::usleep(end_retry_ms * 1000); };
    if (const auto failure = failure_of([&] { save_at_end(wait, kept_aside); })) {
        status = 1;
        report += "Quillmere: the messages could not be saved to " + message_path_ + ": " + *failure + "\n";
        std::string rescue_error;
        const std::string rescue_path = write_rescue_copy(rescue_error);
        if (rescue_path.empty())
            report += "Quillmere: no copy of them could be written either: " + rescue_error + "\n";
        else
            report += "Quillmere: a copy of all messages was written to " + rescue_path + "\n";
    }
    if (!kept_aside.empty())
        report += "Quillmere: " + messages::kept_aside_text(message_path_, kept_aside) + "\n";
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
