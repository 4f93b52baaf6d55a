// FFmpeg's codes become reasons a person understands.

#include "components/fennick/PlainErrors.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace {

// Each row gives an optional step, an FFmpeg code and the exact wording expected back. Rows with a
// step go through PlainFailure, which may keep the step as a prefix (the header row gives step,
// colon, then the system text), reword it ("cannot decode the sound" becomes "the file cannot be
// decoded"), or drop it for the code's own reason (the filter step with EINVAL).
TEST(PlainErrors, CodesAndStepsReadAsPlainWords) {
    const struct {
        const char* step; // nullptr: the code alone
        int code;
        const char* text;
    } cases[] = {
        {nullptr, AVERROR_EOF, "the file ends early"},
        {nullptr, AVERROR_INVALIDDATA, "the file is damaged or is not what its name says"},
        {nullptr, AVERROR_PATCHWELCOME, "this kind of file is not supported"},
        {nullptr, AVERROR(ENOSPC), "No space left on device"},
        {"cannot set up the video filters", AVERROR(EINVAL), "the file cannot be read as video"},
        {"cannot decode the sound", AVERROR_EOF, "the file cannot be decoded: the file ends early"},
        {"cannot write the file header", AVERROR(EFBIG),
         "cannot write the file header: File too large"},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.step ? fennick::PlainFailure(c.step, c.code) : fennick::PlainAvError(c.code);
        // The step and raw code are streamed after a mismatch, so a failure names its row.
        EXPECT_EQ(c.text, text) << (c.step ? c.step : "") << " " << c.code;
        // FFmpeg's own phrasing for these codes must never leak into any result, whatever the
        // step.
        EXPECT_EQ(std::string::npos, text.find("patches welcome"));
        EXPECT_EQ(std::string::npos, text.find("Invalid argument"));
    }
}

} // namespace
