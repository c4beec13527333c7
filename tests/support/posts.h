// Post capture: collects every line posted while it is alive (the kernel's
// one post listener is its own for that time), with the object that posted
// each and its kind, and gives them back as the console shows them.
#pragma once
#include "kernel/vek.h"

#include <mutex>
#include <string>
#include <vector>

struct PostedLine {
    object *o;
    long kind;
    std::string text;
};

class PostCapture {
public:
    PostCapture() { post_setlistener(&PostCapture::listen, this); }
    ~PostCapture() { post_setlistener(nullptr, nullptr); }

    std::vector<PostedLine> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool contains(const std::string &text, long kind = -1) const
    {
        for (const auto &l : lines())
            if (l.text == text && (kind < 0 || l.kind == kind))
                return true;
        return false;
    }
    // The texts alone, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto &l : lines())
            out.push_back(l.text);
        return out;
    }
    // The lines as the console shows them: "name: text", or the text alone
    // for a line without a poster.
    std::vector<std::string> console() const
    {
        std::vector<std::string> out;
        for (const auto &l : lines())
            out.push_back(console_line(l));
        return out;
    }
    static std::string console_line(const PostedLine &line)
    {
        symbol *name = object_postname(line.o);
        return *name->name ? std::string(name->name) + ": " + line.text : line.text;
    }
    size_t count(const std::string &text) const
    {
        size_t n = 0;
        for (const auto &l : lines())
            n += l.text == text;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    static void listen(void *arg, object *o, long kind, const char *text)
    {
        auto *self = static_cast<PostCapture *>(arg);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back({o, kind, text});
    }
    mutable std::mutex mutex_;
    std::vector<PostedLine> lines_;
};
