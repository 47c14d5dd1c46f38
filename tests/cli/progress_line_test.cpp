#include <gtest/gtest.h>

#include <cstdio>

#include "progress_line.h"

namespace {

std::string Written(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(ProgressLine, TextWithTotalShareRateAndTimeLeft) {
    constexpr std::int64_t kMiB = 1 << 20;
    const struct {
        std::size_t file, files;
        std::int64_t done, total;
        double seconds;
        const char* text;
    } cases[] = {
        {3, 10, 3 * kMiB / 2, 6 * kMiB, 0.5, "file 3 of 10, 1.5 of 6.0 MiB (25%), 3.0 MiB/s, 0:02 left"},
        // Nothing done or no time passed: no rate to tell the time left by.
        {1, 1000, 0, 10 * kMiB, 0.0, "file 1 of 1000, 0.0 of 10.0 MiB (0%)"},
        {1, 2, 0, 10 * kMiB, 2.0, "file 1 of 2, 0.0 of 10.0 MiB (0%)"},
        // The time left rounds up, and from an hour on shows the hours.
        {2, 3, kMiB, 2 * kMiB + 1, 1.0, "file 2 of 3, 1.0 of 2.0 MiB (49%), 1.0 MiB/s, 0:02 left"},
        {2, 3, kMiB, 7201 * kMiB, 1.0, "file 2 of 3, 1.0 of 7201.0 MiB (0%), 1.0 MiB/s, 2:00:00 left"},
        {2, 3, kMiB, 62 * kMiB, 1.0, "file 2 of 3, 1.0 of 62.0 MiB (1%), 1.0 MiB/s, 1:01 left"},
        // Files that grew since they were measured: never past the whole.
        {3, 3, 5 * kMiB, 4 * kMiB, 1.0, "file 3 of 3, 5.0 of 4.0 MiB (100%), 5.0 MiB/s, 0:00 left"},
        // Empty files only: no share of nothing.
        {1, 2, 0, 0, 1.0, "file 1 of 2, 0.0 of 0.0 MiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressText(c.file, c.files, c.done, c.total, c.seconds), c.text);
}

TEST(ProgressLine, DrawnInPlaceAndTakenAway) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ProgressLine progress(stream, true, 2, 2 << 20);
    progress.Show(1, 0);
    progress.Show(2, 1 << 20);  // the last file is always shown
    progress.Clear();
    const std::string text = Written(stream);
    EXPECT_EQ(text.rfind("\rfile 1 of 2, 0.0 of 2.0 MiB (0%)", 0), 0u) << text;
    EXPECT_NE(text.find("\x1b[K\rfile 2 of 2, 1.0 of 2.0 MiB (50%)"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\x1b[K\r\x1b[K")) << text;
    std::fclose(stream);
}

TEST(ProgressLine, NothingWhenNotEnabled) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ProgressLine progress(stream, false, 2, 10);
    progress.Show(1, 0);
    progress.Show(2, 10);
    progress.Clear();
    EXPECT_EQ(Written(stream), "");
    EXPECT_FALSE(IsTerminal(stream));
    std::fclose(stream);
}

}  // namespace
