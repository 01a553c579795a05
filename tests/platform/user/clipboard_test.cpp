// The platform's clipboard shared through a host with other programs of its desktop.
#include <gtest/gtest.h>

#include <map>

#include "user_fixture.h"

namespace {

using usertest::Rec;

// A desktop whose clipboard another program may take: at the next look, the platform learns of it.
class SharingHost : public Host {
public:
    // Stubs: the clock stays at 0, frames are neither wanted nor shown, Pump always reports true
    // and beeps are dropped.
    const char* Name() const override { return "sharing"; }
    DWORD Now() override { return 0; }
    void Present(const HostFrame&) override {}
    bool Pump(bool, DWORD) override { return true; }
    void Beep(UINT) override {}
    bool WantsFrames() const override { return false; }

    // Each call is counted. When another program has taken the clipboard, the flag is cleared so
    // the takeover is reported only once. The offered formats are then passed on without their
    // bytes, which are fetched later through ForeignClipboardData.
    void SyncClipboard() override {
        ++syncs;
        if (!taken) return;
        taken = false;
        std::vector<UINT> formats;
        // The map keeps its keys in order, so the formats are reported in ascending order.
        for (const auto& [f, bytes] : offered) formats.push_back(f);
        PlatformForeignClipboard(formats);
    }
    void ClipboardChanged() override { ++changes; }
    std::vector<uint8_t> ForeignClipboardData(UINT format) override {
        // Fetches are counted per format, so a test can show that data is fetched only when asked
        // for and only once.
        ++fetches[format];
        return offered[format];
    }

    // Set by a test to pretend another program has just put offered on the clipboard.
    bool taken = false;
    std::map<UINT, std::vector<uint8_t>> offered;
    std::map<UINT, int> fetches;
    // syncs counts each time the platform looks at the clipboard. changes counts each time it
    // reports new data of its own.
    int syncs = 0;
    int changes = 0;
};

class SharedClipboard : public usertest::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // The clipboard is reset before the host is attached, so state left by an earlier test
        // never reaches this host.
        PlatformResetClipboard();
        PlatformSetHost(&host);
    }
    void TearDown() override {
        // The host is a fixture member, so it is detached before the reset and before the fixture
        // is torn down.
        PlatformSetHost(nullptr);
        PlatformResetClipboard();
        UserTest::TearDown();
    }
    SharingHost host;
};

TEST_F(SharedClipboard, TheHostLearnsOfNewDataWhenTheClipboardIsClosed) {
    HWND h = Shown();
    ASSERT_TRUE(OpenClipboard(h));
    CloseClipboard();
    EXPECT_EQ(host.changes, 0) << "nothing was put on it";
    ASSERT_TRUE(OpenClipboard(h));
    EmptyClipboard();
    // A format put with a null handle still counts as new data.
    SetClipboardData(CF_DIB, 0);
    EXPECT_EQ(host.changes, 0) << "not while it is open";
    CloseClipboard();
    // The single report comes at CloseClipboard, after all the changes made while the clipboard
    // was open.
    EXPECT_EQ(host.changes, 1);
}

TEST_F(SharedClipboard, AnotherProgramsDataIsFetchedWhenFirstAskedFor) {
    HWND h = Shown();
    ASSERT_TRUE(OpenClipboard(h));
    EmptyClipboard();
    SetClipboardData(CF_DIB, 0);
    // At this point h owns the clipboard and changes is 1.
    CloseClipboard();
    Rec().seen.clear();

    host.offered[CF_TEXT] = {'h', 'i', 0};
    // An empty byte vector stands for a format that is listed but yields no data; it later gives a
    // null handle.
    host.offered[CF_DIB] = {};  // offered, but the other program gives nothing
    host.taken = true;
    // This look happens outside OpenClipboard, so it calls SyncClipboard. That sees taken and
    // hands the platform the formats CF_DIB and CF_TEXT.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "a look outside OpenClipboard asks the host";
    EXPECT_TRUE(Rec().Saw(WM_DESTROYCLIPBOARD)) << "the window that owned it is told";
    // Once another program owns the clipboard, no window of this platform is its owner.
    EXPECT_FALSE(GetClipboardOwner());
    EXPECT_TRUE(host.fetches.empty()) << "nothing is fetched before it is asked for";

    ASSERT_TRUE(OpenClipboard(h));
    // The format is read twice; the fetch counter below shows that the second read uses the data
    // kept from the first.
    for (int i = 0; i < 2; ++i) {
        HGLOBAL text = HGLOBAL(GetClipboardData(CF_TEXT));
        ASSERT_TRUE(text);
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "hi");
        GlobalUnlock(text);
    }
    EXPECT_EQ(host.fetches[CF_TEXT], 1) << "the data stays once fetched";
    // CF_DIB was offered with no bytes, so reading it gives nothing.
    EXPECT_FALSE(GetClipboardData(CF_DIB));
    EXPECT_FALSE(GetClipboardData(CF_BITMAP)) << "not offered";
    CloseClipboard();
    // Data arriving from the other program is not reported back to the host as a change.
    EXPECT_EQ(host.changes, 1) << "only the copy above was news for the host";
}

}  // namespace
