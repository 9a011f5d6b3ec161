// The compact set of converted files answers as a plain ordered set does,
// across its merges and across devices.
#include "converter/file_id_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

TEST(FileIdSet, AnswersAsAnOrderedSetAcrossMergesAndDevices) {
    kodaris::FileIdSet compact;
    std::set<host::FileId> plain;
    std::mt19937_64 random(23);
    // Numbers from a narrow range, so many come again; three devices, one
    // of them rare; enough for several merges of the recent identities.
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t device = random() % 16 == 0 ? 7 : 1 + random() % 2;
        const host::FileId id{device, random() % 30000};
        ASSERT_EQ(compact.contains(id), plain.contains(id)) << i;
        if (random() % 3 != 0) {
            compact.insert(id);
            plain.insert(id);
        }
    }
    EXPECT_EQ(compact.size(), plain.size());
    for (const host::FileId& id : plain) EXPECT_TRUE(compact.contains(id));
    EXPECT_FALSE(compact.contains(host::FileId{3, 1}));
}

}  // namespace
