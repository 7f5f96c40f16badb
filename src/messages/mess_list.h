#pragma once
// Message records and the list that holds every message of the run, in
// insertion order; the last record of a key is the block's message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/block_key.h"
#include "platform/datetime.h"

namespace messages {

using calendar::t_block_key;

// One message. The text is the user's bytes (UTF-8 on this system), kept
// unchanged so that a file round-trips byte for byte.
struct t_list_itm {
    t_list_itm(std::string mess_, int32_t yr_, int32_t mth_, int32_t day_, int32_t hr_, int32_t qtr_hr_)
        : mess(std::move(mess_)), yr(yr_), mth(mth_), day(day_), hr(hr_), qtr_hr(qtr_hr_) {}

    std::string mess;
    int32_t yr;
    int32_t mth;
    int32_t day;
    int32_t hr;
    int32_t qtr_hr;

    t_block_key key() const { return {yr, mth, day, hr, qtr_hr}; }
};

struct t_block_key_hash {
    size_t operator()(const t_block_key& k) const;
};

// The records, and an index by key kept in step with every change, so that
// the lookup of a block costs the same however many messages there are.
// The index is made at the first lookup (a file's records are read without
// paying for it) and from then on follows every addition and removal.
// Records do not change once added; the list is moved, never copied.
class t_mess_list {
public:
    int count() const { return static_cast<int>(items_.size()); }
    const t_list_itm& operator[](int index) const { return *items_[index]; }
    void add(std::unique_ptr<t_list_itm> item);
    void remove_at(int index);
    // Changes with every addition and removal, and differs between lists:
    // what was worked out from the records (a find's index) knows it is stale.
    uint64_t revision() const { return revision_; }

    // mess gets the text of the last record with exactly this key, has_inner
    // whether a record lies in a finer block strictly inside it (never for a
    // quarter-hour query). Inside means: the same components down to the
    // query's finest set one above the quarter-hour, whatever they are (a key
    // with gaps or values no calendar has included), and some finer one set.
    void find_mess(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr,
                   bool& has_inner, std::string& mess) const;

    // The same answer without copying the text: a display pass looks up
    // every block it draws. The text is the record's own and stays valid
    // until the list changes; null where no record has exactly the key.
    struct t_found {
        const std::string* mess = nullptr;
        bool has_inner = false;
    };
    t_found find(const t_block_key& key) const;

    // Makes the index now, if it is not made yet: a window does at load, so
    // that its first display pass does not pay for a large list's index.
    void make_index() const;

private:
    // What the index holds for one key: the records with exactly this key
    // (how many, and the newest), and how many records lie strictly inside
    // the block of the key. A record lies inside the blocks of its year,
    // month, day and hour, each taken with the finer components unset.
    struct t_key_entry {
        int count = 0;
        const t_list_itm* newest = nullptr;
        int inside = 0;
    };
    void index_record(const t_list_itm& r) const;
    void count_inside(const t_list_itm& r, int change) const;
    void forget_if_unused(const t_block_key& key) const;

    void new_revision();

    std::vector<std::unique_ptr<t_list_itm>> items_;
    uint64_t revision_ = 0;
    // Made by the first lookup, which is const like every lookup.
    mutable std::unordered_map<t_block_key, t_key_entry, t_block_key_hash> index_;
    mutable bool indexed_ = false;
};


}  // namespace messages
