// The companion command's add while the window runs: the window keeps the
// folder's files, so the command sends the message or repeating message
// over the instance socket and the window adds it as an entry or the Repeat
// dialog would, with the same checks, and answers how that went.
#include "app/Main.h"
#include "session/sync_runner.h"

#include <libical/ical.h>

#include "calendar/block_time.h"
#include "messages/activity_log.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "series/series_edit.h"
#include "series/series_rule.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "session/add_request.h"
#include "session/instance_socket.h"

namespace {
constexpr const char* text_begun = "the block has begun: a message goes only to a block that has not begun";
constexpr const char* text_not_read = "the window could not read the request";
constexpr const char* text_not_ready = "the window has no message file open";
constexpr const char* text_no_rule = "the rule is not one a repeating message holds";
}  // namespace

std::string TMainForm::add_asked(const std::string& request_line)
{
    const std::optional<session::t_add_request> request = session::add_of_request(request_line);
    if (!request || !messages::names_a_block(request->key) || request->text.empty())
        return session::refused_reply(text_not_read);
    const calendar::t_block_key& key = request->key;
    try {
        if (!session_->list() || !series_)
            throw platform::t_error(text_not_ready);
        if (request->rule.empty()) {
            // As Enter in the edit line stores it, but a block's occurrence
            // asks nothing: the plain message goes beside it.
            if (!(platform::now() < calendar::block_start_time(key)))
                throw platform::t_error(text_begun);
            messages::enter_message(*session_->list(), key, request->text);
            note_change(false);
            sync_runner_->user_changed();
            messages::note_entry(session_->unread(), key);
            messages::log_message(log_path_, key, request->text);
        } else {
            const std::optional<series::t_rule> rule =
                series::rule_of(icalrecurrencetype_from_string(request->rule.c_str()), key);
            if (!rule)
                throw platform::t_error(text_no_rule);
            series::t_series s;
            s.first = key;
            s.text = request->text;
            s.rule = *rule;
            series_->change([&](series::t_series_book& book) { series::put_series(book, s); }, key,
                            series::log_text(series::t_change::made, s.text, series::rule_in_words(s.rule, key)));
            sync_runner_->user_changed();
        }
    } catch (const platform::t_error& e) {
        return session::refused_reply(e.what());
    }
    ViewItm->setEnabled(true);
    follow_reminders();
    CalendarPaintBox->update();
    return session::forward_reply;
}
