// What only the POSIX file layer meets: files whose size says nothing of what they hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ini/FileLayer.h"

namespace {

// Files of /proc report size 0 whatever they hold: the bytes read count, not the size.
TEST(ReadWholeFileTest, FilesOfProcPassTheLimitByTheBytesRead) {
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
    ASSERT_EQ(status.st_size, 0);
    const std::optional<std::string> maps = ini::ReadWholeFile(u"/proc/self/maps");
    ASSERT_TRUE(maps.has_value());
    ASSERT_GT(maps->size(), 64u);
    EXPECT_EQ(ini::ReadWholeFile(u"/proc/self/maps", 64), std::nullopt);
}

}  // namespace
