// Every test runs with XDG_CONFIG_HOME on an empty directory of its own, so
// that no zemu it starts, directly or in tmux, reads the definition file of
// the user who runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace zemu::test {
namespace {

class OwnConfigHome : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/zemu-config-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { rmdir(dir_.c_str()); }

private:
    std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const kOwnConfigHome =
    ::testing::AddGlobalTestEnvironment(new OwnConfigHome);

}  // namespace
}  // namespace zemu::test
