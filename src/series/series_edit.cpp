/*
 * Applies a user's changes to series held in memory and words the log line for each; nothing here
 * saves or logs. A new or edited series goes through one checked entry point, while the smaller
 * changes write straight into its overrides, left-out blocks or rule end. Those take the block as
 * given and do not check that the rule gives it.
 */
#include "series/series_edit.h"

#include <algorithm>
#include <cmath>

#include "calendar/block_time.h"
#include "ical/text_forms.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "series/series_expand.h"
#include "series/series_rule.h"

namespace series {

namespace {

// Drops what the series holds for blocks from key on.
void forget_from(t_series& s, const t_block_key& key)
{
    const t_key_less less;
    // Not less than key means key itself goes too, along with what follows it.
    std::erase_if(s.left_out, [&](const t_block_key& k) { return !less(k, key); });
    std::erase_if(s.own_texts, [&](const auto& entry) { return !less(entry.first, key); });
}

}  // namespace

t_series& put_series(t_series_book& book, t_series s)
{
    if (s.text.empty())
        throw platform::t_error("A repeating message needs a text");
    // The file keeps the text as an event's SUMMARY: UTF-8 and one line.
    if (ical::summary_of(s.text) != s.text || s.text.find('\n') != std::string::npos)
        throw platform::t_error("The text of a repeating message must be one line of UTF-8 text");
    if (!messages::names_a_block(s.first))
        throw platform::t_error("A repeating message starts on a block of the calendar");
    if (const auto problem = rule_problem(s.rule, s.first))
        throw platform::t_error("This rule cannot repeat here: " + *problem);
    // The first block moves only after the rule has passed its checks, and the end is then tested
    // again. A weekly Monday rule with a Tuesday first block and an until on that Friday passes
    // the first test, but its first block moves to the next Monday, past the end.
    s.first = first_on_rule(s.first, s.rule);
    if (s.rule.end == t_end_kind::until && s.rule.until < std::floor(calendar::block_start_time(s.first)))
        throw platform::t_error("This rule cannot repeat here: it ends before its first block");
    if (s.uid.empty())
        s.uid = new_series_uid();
    // Replacing in place keeps the book's order, which the file and the joined texts follow. The
    // reference returned points into the book's vector, so adding or removing a series may end it.
    if (t_series* old = book.find(s.uid)) {
        *old = std::move(s);
        return *old;
    }
    book.series.push_back(std::move(s));
    return book.series.back();
}

void change_this_one(t_series& s, const t_block_key& key, const std::string& text)
{
    // Without an override the occurrence follows later changes of the series' text; a stored copy
    // of the same text would not.
    if (text == s.text)
        s.own_texts.erase(key);
    else
        s.own_texts[key] = text;
}

void change_every_one(t_series& s, const t_block_key& key, const std::string& text)
{
    s.text = text;
    // Overrides on other blocks stay as they are.
    s.own_texts.erase(key);
}

void delete_this_one(t_series& s, const t_block_key& key)
{
    // The override goes as well, so that no text is kept for a block that no longer shows.
    s.own_texts.erase(key);
    if (!s.is_left_out(key))
        s.left_out.push_back(key);
}

void delete_this_and_later(t_series_book& book, const std::string& uid, const t_block_key& key)
{
    t_series* s = book.find(uid);
    if (s == nullptr)
        return;
    // At or before the first block nothing would remain, so the whole series goes.
    if (!t_key_less{}(s->first, key)) {
        delete_series(book, uid);
        return;
    }
    // The last day before the occurrence's: a day series ends on it, an
    // hour series with its last occurrence of the days before.
    const platform::t_date_time until = std::floor(calendar::block_start_time(key)) - 1;
    // The last block is worked out from the rule as it stands, before the end is changed.
    const auto last = last_rule_block(*s);
    const bool ends_before = last && t_key_less{}(*last, key);
    // A rule that already ends earlier keeps its own end, so this can only shorten a series.
    // Deleting from the 4th of 10 daily occurrences, on 20 May, turns the count into an until of
    // 19 May.
    if (!ends_before && (s->rule.end != t_end_kind::until || s->rule.until > until)) {
        s->rule.end = t_end_kind::until;
        s->rule.until = until;
        s->rule.count = 0;
    }
    // Left-out blocks and overrides past the new end would otherwise still be written to the file.
    forget_from(*s, key);
}

void delete_series(t_series_book& book, const std::string& uid)
{
    std::erase_if(book.series, [&](const t_series& s) { return s.uid == uid; });
}

std::string log_text(t_change change, const std::string& text, const std::string& rule_words)
{
    switch (change) {
    case t_change::made: return text + "  [repeats: " + rule_words + "]";
    case t_change::this_one: return text + "  [only this one of a repeating message]";
    case t_change::every_one: return text + "  [every one of a repeating message]";
    case t_change::deleted_this: return "  [deleted: only this one of a repeating message]";
    case t_change::deleted_later: return "  [deleted: this and the later ones of a repeating message]";
    case t_change::deleted_every: return "  [deleted: every one of a repeating message]";
    }
    return text;
}

}  // namespace series
