#pragma once
// What every test program runs with, unless whoever runs it says otherwise:
// headless, and the disc lookup services at a loopback port where nothing
// listens (a test that looks discs up names a server of its own), so that
// no test reaches the internet. Set by the test programs themselves: ctest
// hands a test one environment variable at most when the list comes
// through gtest_discover_tests.

#include <cstdlib>

namespace testsupport {

inline void SetTestEnvironment() {
    setenv("QUINTREL_HEADLESS", "1", 0);
    setenv("QUINTREL_DISC_SERVICES", "http://127.0.0.1:9", 0);
}

} // namespace testsupport
