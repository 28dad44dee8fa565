// DOS device names opened as files reach the model's printers and ports.
#include <gtest/gtest.h>

#include "support.h"

namespace zemu::test {
namespace {

// Accepts everything and keeps it in order, so a test can compare all that a port was given.
struct RecordingPrinter : pc::Printer {
    bool write(const uint8_t* data, size_t n) override {
        got.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
    std::string got;
};

// The names show that case, a directory and an extension do not matter: LPT3.TXT is still the
// third printer. Each case checks all four printers and the serial line, so output that also went
// elsewhere fails too.
TEST(PrinterDevices, DeviceNamesOpenTheMatchingDevice) {
    struct Case {
        const char* name;
        int lpt;  // 1..4 a printer, 0 COM1, -1 nowhere (NUL)
    };
    const Case cases[] = {
        {"PRN", 1},    {"LPT1", 1},     {"lpt2", 2},         {"LPT3.TXT", 3}, {"C:\\DOS\\LPT4", 4},
        {"COM1", 0},   {"AUX", 0},      {"nul", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        RecordingPrinter lpt[4];
        for (int i = 0; i < 4; ++i) r.pc.attachPrinter(i + 1, &lpt[i]);
        uint16_t h = 0, written = 0;
        // Mode 1 opens for writing only.
        ASSERT_EQ(r.pc.dosOpen(c.name, 1, h), pc::DosOk);
        EXPECT_TRUE(r.pc.dosIsDevice(h));
        ASSERT_EQ(r.pc.dosWrite(h, reinterpret_cast<const uint8_t*>("ab"), 2, written), pc::DosOk);
        EXPECT_EQ(written, 2);
        EXPECT_EQ(r.pc.dosClose(h), pc::DosOk);
        // This and the flush of the serial port below come before their checks, so that bytes
        // still held in the model are delivered first.
        r.pc.window();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lpt[i].got, c.lpt == i + 1 ? "ab" : "") << "LPT" << i + 1;
        r.pc.uart(1)->flush();
        EXPECT_EQ(r.line.sent, c.lpt == 0 ? "ab" : "");
        // A device name must not leave a host file of that name behind.
        EXPECT_TRUE(r.host.files.empty());
    }
}

}  // namespace
}  // namespace zemu::test
