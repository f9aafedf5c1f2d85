#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace testsupport {

// Runs a check in a forked child, so that what it changes for the whole process (user id,
// file size limit) ends with it. The check returns a description of what went wrong.
inline void expectInChild(const std::function<std::string()>& check)
{
    EXPECT_EXIT(
        {
            const std::string failure = check();
            std::fputs(failure.c_str(), stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "");
}

// Root writes anywhere; an unprivileged user makes read-only files and folders real.
inline std::string dropPrivileges()
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return "cannot drop privileges";
    return {};
}

} // namespace testsupport
