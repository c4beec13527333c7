// The filter of std::cerr that turns JUCE's assertion lines into test
// failures. Each thread collects its own line in a fixed buffer (so lines
// of two threads never mix, and a write from a static destructor at exit
// finds its buffer still there); characters go on to the original buffer
// as they come. The list of assertions seen is the only shared state.
#include "tests/support/jucecheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>

namespace vektest {
namespace {

constexpr const char k_prefix[] = "JUCE Assertion failure in ";
constexpr size_t k_linemax = 512;

thread_local char t_line[k_linemax];
thread_local size_t t_length = 0;

std::atomic<bool> s_after{false};

std::mutex &seen_lock()
{
    static std::mutex *m = new std::mutex; // outlives every static destructor
    return *m;
}

std::vector<std::string> &seen()
{
    static auto *v = new std::vector<std::string>;
    return *v;
}

void report(const char *where)
{
    const char *colon = std::strrchr(where, ':');
    const std::string file = colon ? std::string(where, colon) : std::string(where);
    const int line = colon ? std::atoi(colon + 1) : 0;
    {
        std::lock_guard<std::mutex> hold(seen_lock());
        seen().push_back(where);
    }
    if (s_after.load()) {
        std::fprintf(stderr, "a JUCE assertion fired after the tests had run: %s\n", where);
        std::fflush(stderr);
        std::_Exit(1);
    }
    ADD_FAILURE_AT(file.c_str(), line) << "JUCE assertion failure in " << where;
}

void end_of_line()
{
    t_line[t_length] = 0;
    t_length = 0;
    if (std::strncmp(t_line, k_prefix, sizeof k_prefix - 1) == 0)
        report(t_line + sizeof k_prefix - 1);
}

void take(char c)
{
    if (c == '\n')
        end_of_line();
    else if (t_length < k_linemax - 1)
        t_line[t_length++] = c;
}

class AssertionFilter : public std::streambuf {
public:
    explicit AssertionFilter(std::streambuf *out) : out_(out) {}

protected:
    int overflow(int c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return out_->pubsync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        const int written = out_->sputc(traits_type::to_char_type(c));
        take(traits_type::to_char_type(c));
        return written;
    }

    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        const std::streamsize written = out_->sputn(s, n);
        for (std::streamsize i = 0; i < n; ++i)
            take(s[i]);
        return written;
    }

    int sync() override { return out_->pubsync(); }

private:
    std::streambuf *out_;
};

} // namespace

void fail_tests_on_juce_assertions()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Never freed: std::cerr may be written until the process ends.
    std::cerr.rdbuf(new AssertionFilter(std::cerr.rdbuf()));
}

void juce_assertions_after_tests() { s_after.store(true); }

std::vector<std::string> juce_assertions_seen()
{
    std::lock_guard<std::mutex> hold(seen_lock());
    return seen();
}

} // namespace vektest
