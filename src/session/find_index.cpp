#include "session/find_index.h"

#include <algorithm>
#include <unordered_set>

#include "calendar/block_geometry.h"
#include "messages/message_entry.h"
#include "session/find_text.h"

namespace session {

namespace {

// Between two texts, so that no query runs from one into the next (a match
// must also end within its own text, which the scan checks).
constexpr char text_separator = '\n';

bool drawn(const calendar::t_block_key& key, int first_year)
{
    return messages::names_a_block(key) && key.yr >= first_year && key.yr < first_year + calendar::years_shown;
}

}  // namespace

void t_own_messages_source::each(const t_give& give) const
{
    // The newest record of a key is its message: from the newest back, the
    // first record of each key met.
    std::unordered_set<uint64_t> seen;
    seen.reserve(static_cast<size_t>(list_.count()));
    for (int i = list_.count() - 1; i >= 0; --i) {
        const messages::t_list_itm& record = list_[i];
        const calendar::t_block_key key = record.key();
        if (!messages::names_a_block(key))
            continue;
        if (seen.insert(navigation::find_order_key(key)).second)
            give(key, record.mess);
    }
}

bool t_find_index::refresh(const std::vector<const t_find_source*>& sources, int first_year)
{
    std::vector<uint64_t> revisions;
    revisions.reserve(sources.size());
    for (const t_find_source* source : sources)
        revisions.push_back(source->revision());
    if (built_ && revisions == revisions_ && first_year == first_year_)
        return false;

    struct t_text {
        uint64_t order;
        calendar::t_block_key key;
        size_t begin, end;
    };
    std::vector<t_text> texts;
    std::string folded;
    for (const t_find_source* source : sources)
        source->each([&](const calendar::t_block_key& key, std::string_view text) {
            if (!drawn(key, first_year))
                return;
            const size_t begin = folded.size();
            fold_for_find(text, folded);
            texts.push_back({navigation::find_order_key(key), key, begin, folded.size()});
            folded += text_separator;
        });
    std::stable_sort(texts.begin(), texts.end(), [](const t_text& a, const t_text& b) { return a.order < b.order; });

    folded_.clear();
    folded_.reserve(folded.size());
    ends_.clear();
    keys_.clear();
    orders_.clear();
    ends_.reserve(texts.size());
    keys_.reserve(texts.size());
    orders_.reserve(texts.size());
    for (const t_text& t : texts) {
        folded_.append(folded, t.begin, t.end - t.begin);
        ends_.push_back(folded_.size());
        keys_.push_back(t.key);
        orders_.push_back(t.order);
        folded_ += text_separator;
    }
    revisions_ = std::move(revisions);
    first_year_ = first_year;
    built_ = true;
    return true;
}

navigation::t_find_order t_find_index::search(std::string_view query) const
{
    std::vector<calendar::t_block_key> found;
    std::vector<uint64_t> orders;
    if (query.empty() || query.find(text_separator) != std::string_view::npos)
        return navigation::t_find_order(std::move(found), std::move(orders));
    const std::string_view all(folded_);
    // Hits come in order: the text of each is looked for from the last one's.
    auto text = ends_.begin();
    for (size_t at = all.find(query); at != std::string_view::npos; at = all.find(query, at)) {
        text = *text > at ? text : std::upper_bound(text, ends_.end(), at);
        const size_t i = static_cast<size_t>(text - ends_.begin());
        if (i == ends_.size())
            break;
        if (at + query.size() > *text) {
            ++at;  // runs into the next text
            continue;
        }
        // The texts of one block lie side by side: the block once.
        if (orders.empty() || orders.back() != orders_[i]) {
            found.push_back(keys_[i]);
            orders.push_back(orders_[i]);
        }
        at = *text;  // the rest of this text adds nothing
    }
    return navigation::t_find_order(std::move(found), std::move(orders));
}

}  // namespace session
