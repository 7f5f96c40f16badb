// Expired records go to the archive before the message file lets them go,
// and a save that cannot archive keeps them.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "temp_folder.h"

namespace {

using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

// The lines follow the writer's column layout, six characters for the year and four for each later
// number, so whole files can be compared byte for byte. A -1 leaves a field unset; here that makes
// a whole-day record.
const std::string old_one = "  2020   3   4  -1  -1 dentist\r\n";
const std::string old_two = "  2021   5   6   7  30 train to Leeds\r\n";
const std::string future = "  2027   1   2  -1  -1 still to come\r\n";

// A fixed clock between the old records and the future one, so the outcome does not depend on the
// day the tests run.
platform::t_date_time today() { return platform::encode_date(2026, 12, 22) + platform::encode_time(10, 0, 0, 0); }

struct t_loaded {
    messages::t_mess_list list;
    messages::t_unread_part unread;
};

// With 0 expiry days a record is expired as soon as its block has begun. An error from the load
// loses the result here, so the tests that expect one call load_messages on a t_loaded of their
// own.
t_loaded load(const t_temp_folder& folder, platform::t_date_time now)
{
    t_loaded out;
    messages::load_messages(folder.file("quillmer.dat"), folder.file("quillmer.bak"), 0, now, out.list, out.unread);
    return out;
}

// Takes loaded by non-const reference because a save may change what still waits for the archive.
// Repeated saves must therefore get the same object.
void save(const t_temp_folder& folder, t_loaded& loaded)
{
    messages::save_messages_archived(folder.file("quillmer.dat"), folder.file("quillmer.old"), loaded.list,
                                     loaded.unread);
}

TEST(expiry_archive, the_save_that_leaves_records_out_appends_them_first_and_only_once)
{
    t_temp_folder folder;
    write_bytes(folder.file("quillmer.old"), "an older archive line\r\n");
    // The surviving record stands between the expired ones, which shows that the archive keeps
    // their order.
    write_bytes(folder.file("quillmer.dat"), old_one + future + old_two);
    t_loaded loaded = load(folder, today());
    // Nothing is archived at the load: the archive waits for the save.
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), "an older archive line\r\n");
    ASSERT_EQ(loaded.list.count(), 1);

    save(folder, loaded);
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), future);
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), "an older archive line\r\n" + old_one + old_two);
    save(folder, loaded);
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), "an older archive line\r\n" + old_one + old_two)
        << "a second save archives nothing again";
}

TEST(expiry_archive, an_archive_that_cannot_be_written_keeps_the_records_in_the_message_file)
{
    t_temp_folder folder;
    write_bytes(folder.file("quillmer.dat"), old_one + future);
    // A folder in the archive's place makes the append fail.
    std::filesystem::create_directory(folder.file("quillmer.old"));
    t_loaded loaded = load(folder, today());
    save(folder, loaded);
    // The save does not throw. It writes the expired record back behind the surviving one, so the
    // order changes from old_one, future to future, old_one.
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), future + old_one);

    // Once the archive can be written, the next save moves them there.
    std::filesystem::remove(folder.file("quillmer.old"));
    save(folder, loaded);
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), future);
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), old_one);
}

TEST(expiry_archive, a_failed_message_save_after_archiving_does_not_archive_twice)
{
    t_temp_folder folder;
    write_bytes(folder.file("quillmer.dat"), old_one + future);
    t_loaded loaded = load(folder, today());
    std::filesystem::remove(folder.file("quillmer.dat"));
    // The folder blocks only the message file, so the archive can take old_one although the save
    // throws.
    std::filesystem::create_directory(folder.file("quillmer.dat"));
    EXPECT_THROW(save(folder, loaded), platform::t_error);
    std::filesystem::remove(folder.file("quillmer.dat"));
    // The retry must finish the message file without appending old_one a second time.
    save(folder, loaded);
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), old_one);
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), future);
}

TEST(expiry_archive, a_clock_years_ahead_leaves_every_record_in_the_archive)
{
    t_temp_folder folder;
    std::string twelve;
    // The padding keeps the month four characters wide, whether it has one digit or two.
    for (int month = 1; month <= 12; ++month)
        twelve += "  2027" + std::string(month < 10 ? "   " : "  ") + std::to_string(month) + "  15  -1  -1 month " +
                  std::to_string(month) + "\r\n";
    write_bytes(folder.file("quillmer.dat"), twelve);
    // Dates count in days, so 1095 more give 21 December 2029, past the last record of 15 December
    // 2027; all twelve are expired.
    t_loaded ahead = load(folder, today() + 3 * 365);
    save(folder, ahead);
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), "");
    // The next normal start overwrites the backup with the emptied file, but
    // the archive still holds every record.
    t_loaded normal = load(folder, today());
    save(folder, normal);
    EXPECT_EQ(read_bytes(folder.file("quillmer.bak")), "");
    EXPECT_EQ(read_bytes(folder.file("quillmer.old")), twelve);
}

TEST(expiry_archive, a_file_unreadable_at_start_is_kept_once_however_often_it_is_saved)
{
    t_temp_folder folder;
    std::filesystem::create_directory(folder.file("quillmer.dat"));
    // Declared outside the throwing call, so what the failed load noted in unread is still there
    // for the saves.
    t_loaded loaded;
    EXPECT_THROW(messages::load_messages(folder.file("quillmer.dat"), folder.file("quillmer.bak"), 0, today(),
                                         loaded.list, loaded.unread),
                 platform::t_error);
    messages::enter_message(loaded.list, {2027, 1, 2, -1, -1}, "new");
    std::filesystem::remove(folder.file("quillmer.dat"));
    write_bytes(folder.file("quillmer.dat"), future);  // readable again, as the user repaired it
    // The save takes in the file's present bytes behind the new record, and the second save must
    // not add them again. Both lines have the same key and both stay.
    save(folder, loaded);
    save(folder, loaded);
    EXPECT_EQ(read_bytes(folder.file("quillmer.dat")), "  2027   1   2  -1  -1 new\r\n" + future);
}

TEST(expiry_archive, the_rescue_text_holds_records_expired_records_and_the_unread_part)
{
    t_temp_folder folder;
    write_bytes(folder.file("quillmer.dat"), old_one + future + "damaged line\r\n");
    t_loaded loaded;
    EXPECT_THROW(messages::load_messages(folder.file("quillmer.dat"), folder.file("quillmer.bak"), 0, today(),
                                         loaded.list, loaded.unread),
                 platform::t_error);
    // The order is surviving records, expired ones, then the unread bytes, although the file began
    // with old_one.
    EXPECT_EQ(messages::rescue_text(loaded.list, loaded.unread), future + old_one + "damaged line\r\n");
}

}  // namespace
