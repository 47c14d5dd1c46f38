// qandor-extract on a Windows console: its texts reach the console as UTF-16 and read
// right whatever the console's code page, while a file or a pipe gets the UTF-8 bytes as
// before. The test process takes a console of its own, sets its output code page, runs
// the program on it and reads the characters back from the screen buffer.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include <cstdio>

#include "cli_runner.h"
#include "report_output.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";

// Paths are made from UTF-8 as such: a narrow string would be read in the ANSI code page.
const fs::path kSourceName(u8"文档.wps");
const fs::path kTargetName(u8"文本.txt");

// The report of a good extraction to 文本.txt, as the program writes it (UTF-8).
const std::string kReportBytes = "提取成功!\r\n\r\n文本文件存放路径：\r\n文本.txt\n";

// A console of the test process's own, with the output code page given; given up when
// the test ends (the test program writes to its own stdout, which is no console).
class OwnConsole {
public:
    explicit OwnConsole(UINT codePage) {
        FreeConsole();
        ready_ = AllocConsole() && SetConsoleOutputCP(codePage);
    }
    ~OwnConsole() { FreeConsole(); }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool ready() const { return ready_; }

    // The screen buffer's rows from the top, each without its trailing blanks, up to
    // the last row that holds anything.
    // The first `length` characters of the screen buffer, row after row.
    std::wstring Characters(std::size_t length) const {
        const HANDLE screen = OpenScreen();
        std::wstring characters(length, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, characters.data(), static_cast<DWORD>(length), COORD{0, 0}, &read);
        CloseHandle(screen);
        characters.resize(read);
        return characters;
    }

    // Room for `rows` rows of `columns` characters.
    bool Resize(SHORT columns, SHORT rows) const {
        const HANDLE screen = OpenScreen();
        const bool resized = SetConsoleScreenBufferSize(screen, COORD{columns, rows}) != 0;
        CloseHandle(screen);
        return resized;
    }

    std::vector<std::wstring> Rows() const {
        const HANDLE screen = OpenScreen();
        std::vector<std::wstring> rows;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (screen == INVALID_HANDLE_VALUE) return rows;
        if (GetConsoleScreenBufferInfo(screen, &info)) {
            const auto width = static_cast<std::size_t>(info.dwSize.X);
            for (SHORT y = 0; y < info.dwSize.Y; ++y) {
                std::wstring row(width, L' ');
                DWORD read = 0;
                ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(width), COORD{0, y}, &read);
                row.resize(read);
                row.erase(row.find_last_not_of(L' ') + 1);
                rows.push_back(row);
            }
        }
        CloseHandle(screen);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

private:
    static HANDLE OpenScreen() {
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    bool ready_ = false;
};

std::string PrintCodePage(const testing::TestParamInfo<UINT>& info) { return "CodePage" + std::to_string(info.param); }

class ConsoleOutput : public testing::TestWithParam<UINT> {};

TEST_P(ConsoleOutput, ChineseReadsRightInTheConsolesCodePage) {
    const TempDir dir;
    WriteBytes(dir.path() / kSourceName, Fixture(kTextDocument));
    const OwnConsole console(GetParam());
    ASSERT_TRUE(console.ready()) << "no console with code page " << GetParam();

    CliStreams streams;
    streams.console = true;
    const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=format", "文档.wps", "文本.txt"}, streams);
    EXPECT_EQ(run.exitCode, 0);
    // CR LF begins a new row; the report's LF ends its last one.
    EXPECT_EQ(console.Rows(), (std::vector<std::wstring>{L"提取成功!", L"", L"文本文件存放路径：", L"文本.txt"}));
    EXPECT_TRUE(fs::exists(dir.path() / kTargetName));

    // A message on stderr, the console too: the first row is the job's own text.
    const CliRun refused = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"缺失.wps", "x.txt"}, streams);
    EXPECT_EQ(refused.exitCode, 1);
    const std::vector<std::wstring> rows = console.Rows();
    ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(rows[4], L"无法打开源文件 缺失.wps");
}

// 936: simplified Chinese, the default of Chinese Windows; 1252: Western; 65001: UTF-8.
INSTANTIATE_TEST_SUITE_P(CodePages, ConsoleOutput, testing::Values(936u, 1252u, 65001u), PrintCodePage);

// A text longer than one call to the console takes, with a character outside the Basic
// Multilingual Plane where the calls meet, arrives whole and in order.
TEST(ConsoleWriter, ALongTextArrivesWhole) {
    const OwnConsole console(936);
    ASSERT_TRUE(console.ready());
    ASSERT_TRUE(console.Resize(100, 200));
    // Read access too: only then does the handle answer GetConsoleMode, as a console
    // program's standard handles do.
    std::FILE* stream = _wfopen(L"CONOUT$", L"r+b");
    ASSERT_NE(stream, nullptr);

    const std::string text = std::string(8191, 'a') + "\xF0\x9F\x98\x80" + std::string(1000, 'b') + "蒙古文";
    const std::wstring expected = std::wstring(8191, L'a') + L"\U0001F600" + std::wstring(1000, L'b') + L"蒙古文";
    EXPECT_TRUE(WriteText(stream, text));
    std::fclose(stream);
    EXPECT_EQ(console.Characters(expected.size() + 1), expected + L' ');
}

// With a console present, what goes to a file or a pipe is still the UTF-8 bytes.
TEST(RedirectedOutput, FilesAndPipesGetTheUtf8Bytes) {
    const TempDir dir;
    WriteBytes(dir.path() / kSourceName, Fixture(kTextDocument));
    const OwnConsole console(936);
    ASSERT_TRUE(console.ready());

    for (const bool pipes : {false, true}) {
        SCOPED_TRACE(pipes ? "pipes" : "files");
        CliStreams streams;
        streams.pipes = pipes;
        fs::remove(dir.path() / kTargetName);
        const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=format", "文档.wps", "文本.txt"}, streams);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, kReportBytes);
        EXPECT_EQ(run.err, "");

        const CliRun refused = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"缺失.wps", "x.txt"}, streams);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n') + 1), "无法打开源文件 缺失.wps\n");
    }
    EXPECT_TRUE(console.Rows().empty());
}

}  // namespace
