#pragma once
// Waits for a condition while the event loop runs, sleeping between looks
// (a loop of processEvents calls would spin and take a core from the work
// being waited for).

#include <functional>

namespace testsupport {

// True when done() became true within timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace testsupport
