#pragma once
// The session of the messages: the list the window shows, what its load could
// not take in, the saves while the program runs and at its end, and what
// happens when a save fails (the report, the rescue copy, the question).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messages/guarded_save.h"
#include "session/save_schedule.h"
#include "messages/message_file.h"

class QObject;
class QTimer;

namespace messages { class t_mess_list; }

namespace session {

class t_message_session {
public:
    // What a failed save shows the user, given by the window: a box with the
    // error, and a question whose true answer is Yes.
    struct t_prompts {
        std::function<void(const std::string& text)> report;
        std::function<bool(const std::string& text)> ask_yes_no;
        std::function<void(const std::string& text)> tell;  // a notice with OK
    };

    // owner: the object the save timer lives and runs on (the window).
    t_message_session(QObject& owner, t_prompts prompts, std::string message_path, std::string archive_path);
    ~t_message_session();

    // Makes the (empty) list, then loads the message file into it; a failed
    // load raises its error with the list in place.
    void open(const std::string& backup_path, int32_t expiry_days, double now);

    messages::t_mess_list* list() const { return list_.get(); }
    messages::t_unread_part& unread() { return unread_; }

    // An entry (or, with deletion set, a deletion) was stored: the save is
    // scheduled.
    void note_change(bool deletion);
    // The save timer's time has come.
    void save_due();
    // A save is due and its time has passed (the timer has not been served,
    // as while a long pass was drawn).
    bool save_overdue() const;

    // Where a one-line notice goes (the window's hint line).
    void set_notice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

    // The close's save. True when the window may end: the messages are saved,
    // or the user chose to end without them after a second failure (a rescue
    // copy written first). False keeps the window; the list stays intact.
    bool close();
    bool closing() const { return closing_; }

    // The end without a word: saves the messages or, failing that, writes a
    // rescue copy, and adds what went wrong to report. Returns the exit
    // status, non-zero when the messages could not be saved.
    int end_quietly(std::string& report);

    QTimer* save_timer() const { return save_timer_; }
    const t_save_schedule& schedule() const { return schedule_; }

private:
    // Another program's change of the message file is taken in first (and
    // said so); a file it is writing right now puts the save off.
    messages::t_guarded_save save(messages::t_when_moving when_moving);
    // The save at the end: waits for a file being written (wait is called
    // between the tries) at most end_wait_ms, then keeps both files.
    void save_at_end(const std::function<void()>& wait, std::string& kept_aside);
    std::string write_rescue_copy(std::string& error);

    t_prompts prompts_;
    std::string message_path_;
    std::string archive_path_;
    std::unique_ptr<messages::t_mess_list> list_;
    // What a stopped load could not take in; written back after the records.
    messages::t_unread_part unread_;
    // The message file as this run last read or wrote it.
    messages::t_file_memory file_;
    bool older_copy_told_ = false;
    // A save put off by a file being written is not tried again before this.
    int64_t retry_at_ = 0;
    int32_t expiry_days_ = 0;
    std::function<void(const std::string&)> notice_;

    // Saving while the program runs, so that a kill loses little.
    QTimer* save_timer_ = nullptr;
    t_save_schedule schedule_;
    bool autosave_failure_reported_ = false;
    // A close is under way (its box or question is open).
    bool closing_ = false;
    // A close has failed to save: the next close offers to end without it.
    bool close_save_failed_ = false;
    bool ended_ = false;
};

}  // namespace session
