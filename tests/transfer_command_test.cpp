// Which transfer program runs and with what arguments: the program found
// in a fixed place only, the file name as one argument that cannot be
// taken for an option, received files protected and kept in their folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "host/transfer/transfer_command.h"

namespace zemu::host {
namespace {

class TransferCommandTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zemu-programs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const char* name : {"sz", "rz", "sx", "rx"}) {
            std::string p = dir_ + "/" + name;
            std::ofstream(p) << "#!/bin/sh\n";
            chmod(p.c_str(), 0755);
        }
    }
    void TearDown() override {
        for (const char* name : {"sz", "rz", "sx", "rx"}) unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_F(TransferCommandTest, EachProtocolAndDirectionRunsItsProgramWithTheNameAsOneArgument) {
    const std::string name = "-rf $(x); y.bin";
    struct Case {
        Protocol p;
        Direction d;
        std::vector<std::string> argv;
    } cases[] = {
        {Protocol::Zmodem, Direction::Send, {"sz", "-v", "--", name}},
        {Protocol::Zmodem, Direction::Receive, {"rz", "-v", "--protect", "--restricted"}},
        {Protocol::Xmodem, Direction::Send, {"sx", "-v", "--", name}},
        {Protocol::Xmodem, Direction::Receive, {"rx", "-v", "--protect", "--", name}},
    };
    for (const Case& c : cases) {
        std::string problem;
        TransferCommand t = transferCommand(c.p, c.d, name, dir_, "", problem);
        EXPECT_EQ(t.program, dir_ + "/" + c.argv[0]);
        EXPECT_EQ(t.argv, c.argv);
        EXPECT_EQ(problem, "");
    }
}

TEST_F(TransferCommandTest, OnlyAbsoluteDirectoriesOfPathAreSearched) {
    std::string problem;
    // A relative entry (and an empty one, the current directory) never counts.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    TransferCommand t = transferCommand(Protocol::Zmodem, Direction::Send, "f", "", ".::bin:/nonexistent", problem);
    EXPECT_EQ(t.program, "");
    EXPECT_EQ(problem, "sz is not installed (Debian package lrzsz)");
    problem.clear();
    t = transferCommand(Protocol::Zmodem, Direction::Send, "f", "", ".:/nonexistent:" + dir_, problem);
    EXPECT_EQ(t.program, dir_ + "/sz");
    ASSERT_EQ(chdir("/"), 0);
    problem.clear();
    t = transferCommand(Protocol::Xmodem, Direction::Receive, "f", "/nonexistent", "/usr/bin", problem);
    EXPECT_EQ(t.program, "");
    EXPECT_EQ(problem, "rx is not in /nonexistent");
}

}  // namespace
}  // namespace zemu::host
