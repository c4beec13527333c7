// The engine's settings as vek reads them: the proxy URL of "proxyurl.pref"
// exactly as stored (refused with an error naming the file when it is no
// URL, and cut to the buffer), the data folder "CEF 114" of mode 0700 in
// the preferences folder, and a quit with no open page finishing at once.
#include "web/client/engine.h"

#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path comes without a closing slash, so callers put "/" before the file name.
std::string prefs()
{
    char p[VEK_PATH_MAX];
    vek_cef_getprefspath(p, sizeof p);
    return p;
}

// The text is written by its length and in binary mode, so a newline or an embedded NUL reaches
// the file unchanged. The return type is void because ASSERT_TRUE needs that.
void write_proxy(const std::string &text)
{
    const std::string file = prefs() + "/proxyurl.pref";
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(WebEngineSettings, ProxyUrlIsTheFileAsStoredOrNothing)
{
    ASSERT_FALSE(prefs().empty());
    unlink((prefs() + "/proxyurl.pref").c_str());
    // The buffer starts with text in it, so an empty result proves that the call itself cleared
    // it.
    char buf[2048] = "old";
    cweb_getproxyurlfromfile(buf, sizeof buf);
    EXPECT_STREQ(buf, "") << "a missing file is no proxy";

    const struct {
        std::string stored;
        const char *proxy;
        bool refused;
    } cases[] = {
        {"http://127.0.0.1:3128", "http://127.0.0.1:3128", false},
        {"socks5://proxy.example:1080/", "socks5://proxy.example:1080/", false},
        {"", "", false},
        {"http://a b", "", true},
        {"http://host\n", "", true},
        {"127.0.0.1:3128", "", true},
        {"file:///etc/passwd", "", true},
        {std::string("http://x\0y", 10), "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        write_proxy(c.stored);
        // A new capture for each row keeps an error of an earlier row out of the search below.
        PostCapture posts;
        cweb_getproxyurlfromfile(buf, sizeof buf);
        EXPECT_STREQ(buf, c.proxy);
        bool named = false;
        for (const auto &t : posts.texts())
            named = named || t.find("proxyurl.pref") != std::string::npos;
        EXPECT_EQ(named, c.refused);
    }
    write_proxy("http://127.0.0.1:3128");
    char small[8];
    cweb_getproxyurlfromfile(small, sizeof small);
    EXPECT_STREQ(small, "") << "a URL cut by the buffer is no URL";
    unlink((prefs() + "/proxyurl.pref").c_str());
}

TEST(WebEngineSettings, DataFolderIsPrivateInThePreferencesFolder)
{
    const std::string folder = vek_cef_datafolder();
    EXPECT_EQ(folder, prefs() + "/CEF 114");
    // Widening the mode of the existing folder makes the next call prove that it sets 0700 again,
    // not only on creation.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(vek_cef_datafolder(), folder);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// This lives outside the test because the callback is a lambda without captures. The start value
// -1 differs from the 0 expected on finishing.
long s_done = -1;

TEST(WebEngineQuit, WithNoOpenPageFinishesAtOnce)
{
    LogCapture log;
    s_done = -1;
    vek_cef_preparetoquit([](long v) { s_done = v; });
    // No message loop runs in between, so the callback must have been called before
    // vek_cef_preparetoquit returned.
    EXPECT_EQ(s_done, 0);
    EXPECT_TRUE(log.contains("VekCefClient::PrepareToQuit: browser instance count = 0"));
    EXPECT_EQ(vek_cef_shutdown(), 0) << "before start-up it does nothing";
}

} // namespace
