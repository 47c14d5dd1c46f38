/*
 * Checks the wording of the progress text, and the bytes that drawing and clearing the line write
 * to a temporary file, which can be read back.
 */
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

TEST(ProgressLine, Text) {
    // 3 << 19 is 1572864 bytes, or 1.5 MiB; over 0.5 seconds that makes 3.0 MiB/s. With 0 seconds,
    // as below, the rate is left out.
    EXPECT_EQ(ProgressText(3, 10, 3 << 19, 0.5), "file 3 of 10, 1.5 MiB done, 3.0 MiB/s");
    EXPECT_EQ(ProgressText(1, 1000, 0, 0.0), "file 1 of 1000, 0.0 MiB done");
}

TEST(ProgressLine, DrawnInPlaceAndTakenAway) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ProgressLine progress(stream, true, 2);
    progress.Show(1, 0);
    progress.Show(2, 1 << 20);  // the last file is always shown
    progress.Clear();
    const std::string text = Written(stream);
    EXPECT_EQ(text.rfind("\rfile 1 of 2, 0.0 MiB done", 0), 0u) << text;
    EXPECT_NE(text.find("\x1b[K\rfile 2 of 2, 1.0 MiB done"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\x1b[K\r\x1b[K")) << text;
    std::fclose(stream);
}

TEST(ProgressLine, NothingWhenNotEnabled) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ProgressLine progress(stream, false, 2);
    progress.Show(1, 0);
    progress.Show(2, 10);
    progress.Clear();
    EXPECT_EQ(Written(stream), "");
    // A temporary file is no terminal.
    EXPECT_FALSE(IsTerminal(stream));
    std::fclose(stream);
}

}  // namespace
