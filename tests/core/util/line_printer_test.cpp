#include "util/line_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace kyr {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        ::close(write);
    }
    void CloseRead() {
        if (read >= 0) {
            ::close(read);
            read = -1;
        }
    }
    // Everything written so far and until the writing side is closed.
    std::string ReadToEnd() {
        std::string all;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(read, buffer, sizeof buffer)) > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }
};

std::string Line(int i) {
    return "line " + std::to_string(i) + " " + std::string(60, 'x');
}

TEST(LinePrinter, WritesEveryLineInOrderWhenTheReaderKeepsUp) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    std::string expected;
    {
        LinePrinter printer(pipe.write);
        for (int i = 0; i < 100; ++i) {
            printer.Print(Line(i));
            expected += Line(i) + "\n";
        }
        printer.Close();
    }
    ::close(pipe.write);
    pipe.write = -1;
    EXPECT_EQ(pipe.ReadToEnd(), expected);
}

// Nobody reads: the pipe fills at 64 KiB, and Print must still return at once,
// dropping what does not fit and saying how many once the reader comes back.
TEST(LinePrinter, AnUnreadOutputDropsLinesInsteadOfHoldingUpTheCaller) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    LinePrinter printer(pipe.write, 16 * 1024);
    constexpr int kLines = 20000;  // 1.3 MB: twenty times what the pipe holds
    for (int i = 0; i < kLines; ++i) {
        printer.Print(Line(i));
    }
    EXPECT_GT(printer.Dropped(), 0u);
    EXPECT_LT(printer.Dropped(), static_cast<std::uint64_t>(kLines));
    // The reader comes back: what was queued, then the count, reach it.
    std::string got;
    std::thread reader([&] { got = pipe.ReadToEnd(); });
    printer.Close(60000);
    ::close(pipe.write);
    pipe.write = -1;
    reader.join();
    // The first line always comes whole and first; a count of what was dropped follows.
    EXPECT_EQ(got.rfind(Line(0) + "\n", 0), 0u);
    EXPECT_NE(got.find(" lines dropped: the output was not read fast enough)\n"),
              std::string::npos);
}

// The reader has gone: the write fails with EPIPE, which ends the printing,
// not the program (SIGPIPE would have killed this test).
TEST(LinePrinter, AReaderThatLeavesEndsThePrintingOnly) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    pipe.CloseRead();
    LinePrinter printer(pipe.write);
    for (int i = 0; i < 1000; ++i) {
        printer.Print(Line(i));
    }
    printer.Close();
    // Still here; and lines after the failure are not queued, so none count as dropped.
    EXPECT_EQ(printer.Dropped(), 0u);
}

}  // namespace
}  // namespace kyr
