#pragma once

// The file size limit (RLIMIT_FSIZE), a real one, lowered while the object lives: no file grows
// past `bytes`. A write beyond it then fails with EFBIG, as it does in the program, which
// ignores SIGXFSZ.

#include <gtest/gtest.h>

#ifdef _WIN32

namespace keppora::testing {

// Windows keeps no file size limit of a process's own: the cases that need one are left out.
inline constexpr bool kFileSizeLimits = false;

class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long long) {}
};

}  // namespace keppora::testing

#else

#include <signal.h>
#include <sys/resource.h>

namespace keppora::testing {

inline constexpr bool kFileSizeLimits = true;

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

}  // namespace keppora::testing

#endif
