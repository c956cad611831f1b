// Writes that fail part way through, for the tests of what a failed save leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#ifdef _WIN32
#include "ini/FileLayerWin32.h"
#else
#include <sys/resource.h>

#include <csignal>
#endif

namespace ini::testing {

// While it lives, a write that would carry a file past the given size fails once the bytes below
// it are written, as on a full disk: on POSIX systems through the process's file size limit, on
// Windows through the file layer's seam.
class WritesFailPast {
public:
#ifdef _WIN32
    explicit WritesFailPast(std::size_t bytes)
        : former_(ini::win32::SetSaveFaults({.writeLimit = bytes, .failReplace = false})) {}
    ~WritesFailPast() {
        ini::win32::SetSaveFaults(former_);
    }
#else
    explicit WritesFailPast(std::size_t bytes) {
        // Past the limit the system sends SIGXFSZ, which would end the test; ignored, the write
        // fails with EFBIG instead.
        formerHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &former_), 0);
        struct rlimit small = former_;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~WritesFailPast() {
        ::setrlimit(RLIMIT_FSIZE, &former_);
        std::signal(SIGXFSZ, formerHandler_);
    }
#endif
    WritesFailPast(const WritesFailPast&) = delete;
    WritesFailPast& operator=(const WritesFailPast&) = delete;

private:
#ifdef _WIN32
    ini::win32::SaveFaults former_;
#else
    struct rlimit former_ {};
    void (*formerHandler_)(int) = SIG_DFL;
#endif
};

}  // namespace ini::testing
