#include "messages/mess_list.h"

#include <atomic>

namespace messages {

namespace {

bool set(int32_t component) { return component != calendar::unset; }

// The key of the enclosing block of the given level (0 year, 1 month, 2 day,
// 3 hour): the record's components down to that level, the finer ones unset.
t_block_key enclosing(const t_block_key& k, int level)
{
    return {k.yr, level >= 1 ? k.mth : calendar::unset, level >= 2 ? k.day : calendar::unset,
            level >= 3 ? k.hr : calendar::unset, calendar::unset};
}

// Whether a record lies strictly inside its enclosing block of the level:
// a component finer than the level is set.
bool finer_set(const t_block_key& k, int level)
{
    const int32_t finer[] = {k.mth, k.day, k.hr, k.qtr_hr};
    for (int i = level; i < 4; ++i)
        if (set(finer[i]))
            return true;
    return false;
}

// The level whose records a query asks about: that of its finest set
// component above the quarter-hour; -1 when none is set.
int query_level(int32_t yr, int32_t mth, int32_t day, int32_t hr)
{
    return set(hr) ? 3 : set(day) ? 2 : set(mth) ? 1 : set(yr) ? 0 : -1;
}

uint64_t mix(uint64_t h)
{
    // The finaliser of SplitMix64: every input bit reaches every output bit.
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

}  // namespace

size_t t_block_key_hash::operator()(const t_block_key& k) const
{
    // The components are small numbers: spread them apart, then mix once.
    uint64_t h = uint32_t(k.yr);
    for (const int32_t c : {k.mth, k.day, k.hr, k.qtr_hr})
        h = (h * 0x100000001b3ULL) ^ uint32_t(c);
    return size_t(mix(h));
}

// One map serves both questions. The entry of a key K counts the records
// inside K at every level whose enclosing block is K; a query of K asks
// about the level of its finest set component, and any record counted at
// K at another level lies inside K at that level too: a finer level's
// enclosing key equal to K has the finer components of the record unset,
// and a coarser level's could not equal K, whose component at the query's
// level is set.
void t_mess_list::count_inside(const t_list_itm& r, int change) const
{
    const t_block_key k = r.key();
    for (int level = 0; level < 4; ++level) {
        if (!finer_set(k, level))
            break;  // nothing finer than this level, so nothing finer than the next
        const t_block_key outer = enclosing(k, level);
        index_[outer].inside += change;
        if (change < 0)
            forget_if_unused(outer);
    }
}

void t_mess_list::forget_if_unused(const t_block_key& key) const
{
    const auto it = index_.find(key);
    if (it != index_.end() && it->second.count <= 0 && it->second.inside <= 0)
        index_.erase(it);
}

void t_mess_list::index_record(const t_list_itm& r) const
{
    t_key_entry& entry = index_[r.key()];
    ++entry.count;
    entry.newest = &r;
    count_inside(r, +1);
}

void t_mess_list::new_revision()
{
    // One count for every list of the run, so that two lists never share a
    // revision.
    static std::atomic<uint64_t> last{0};
    revision_ = ++last;
}

void t_mess_list::add(std::unique_ptr<t_list_itm> item)
{
    new_revision();
    if (indexed_)
        index_record(*item);
    items_.push_back(std::move(item));
}

void t_mess_list::remove_at(int index)
{
    new_revision();
    const auto gone = items_.begin() + index;
    if (!indexed_) {
        items_.erase(gone);
        return;
    }
    const t_block_key key = (*gone)->key();
    const t_list_itm* const record = gone->get();
    count_inside(*record, -1);
    t_key_entry& entry = index_[key];
    --entry.count;
    const bool find_newest = entry.count > 0 && entry.newest == record;
    if (entry.count == 0)
        entry.newest = nullptr;
    items_.erase(gone);
    if (find_newest) {
        // Removing a record already moves the ones after it, so looking for
        // the key's next newest costs no more than that.
        for (auto r = items_.rbegin(); r != items_.rend(); ++r)
            if ((*r)->key() == key) {
                entry.newest = r->get();
                break;
            }
    }
    forget_if_unused(key);
}

void t_mess_list::make_index() const
{
    if (indexed_)
        return;
    index_.reserve(items_.size());
    for (const auto& item : items_)
        index_record(*item);
    indexed_ = true;
}

t_mess_list::t_found t_mess_list::find(const t_block_key& key) const
{
    make_index();
    const auto found = index_.find(key);
    if (found == index_.end())
        return {};
    // A quarter-hour has nothing inside, nor has a key with nothing set;
    // a record with exactly the key is never counted as inside it.
    const bool inner = !set(key.qtr_hr) && query_level(key.yr, key.mth, key.day, key.hr) >= 0 &&
                       found->second.inside > 0;
    return {found->second.newest ? &found->second.newest->mess : nullptr, inner};
}

void t_mess_list::find_mess(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr,
                            bool& has_inner, std::string& mess) const
{
    const t_found found = find({yr, mth, day, hr, qtr_hr});
    has_inner = found.has_inner;
    if (found.mess)
        mess = *found.mess;
    else
        mess.clear();
}

}  // namespace messages
