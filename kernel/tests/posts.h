// Test helper: collects every line posted while it is alive.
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

// The destructor installs a null listener and does not put an earlier one back, so two captures
// should not overlap in time.
class PostCapture {
public:
    PostCapture() { post_setlistener(&PostCapture::listen, this); }
    ~PostCapture() { post_setlistener(nullptr, nullptr); }

    // Returns a copy taken under the mutex, so callers can walk it unlocked while other threads
    // keep posting.
    std::vector<PostedLine> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Matches the whole text, not a part of it; a negative kind accepts every kind.
    bool contains(const std::string &text, long kind = -1) const
    {
        for (const auto &l : lines())
            if (l.text == text && (kind < 0 || l.kind == kind))
                return true;
        return false;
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
        // The pointer is the one the constructor registered, since a static function has no object
        // of its own.
        auto *self = static_cast<PostCapture *>(arg);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back({o, kind, text});
    }
    mutable std::mutex mutex_;
    std::vector<PostedLine> lines_;
};
