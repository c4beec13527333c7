/* An owning list that keeps the order things were added in, where taking
 * one out leaves a hole that iteration skips. Holes are closed up once they
 * fill half the slots, so taking many out in the order they were added, as
 * an undo of a large paste does, costs no more than taking them from the
 * end. */
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <typename T> class HoledList {
    using Slots = std::vector<std::unique_ptr<T>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::unique_ptr<T>;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::unique_ptr<T> *;
        using reference = const std::unique_ptr<T> &;

        const_iterator(typename Slots::const_iterator at, typename Slots::const_iterator end) : at_(at), end_(end)
        {
            skip();
        }
        reference operator*() const { return *at_; }
        pointer operator->() const { return &*at_; }
        const_iterator &operator++()
        {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const const_iterator &o) const { return at_ == o.at_; }
        bool operator!=(const const_iterator &o) const { return at_ != o.at_; }

    private:
        void skip()
        {
            while (at_ != end_ && !*at_)
                ++at_;
        }
        typename Slots::const_iterator at_, end_;
    };

    const_iterator begin() const { return const_iterator(slots_.begin(), slots_.end()); }
    const_iterator end() const { return const_iterator(slots_.end(), slots_.end()); }
    std::size_t size() const { return slots_.size() - holes_; }
    bool empty() const { return size() == 0; }

    void push_back(std::unique_ptr<T> item)
    {
        if (item)
            slots_.push_back(std::move(item));
    }

    /* Takes the item out, looked for first beside the one taken last, then
     * from the end; null when it is not in the list. */
    std::unique_ptr<T> take(const T *item)
    {
        std::size_t at = find(item);
        if (at == slots_.size())
            return nullptr;
        std::unique_ptr<T> taken = std::move(slots_[at]);
        hint_ = at;
        if (at + 1 == slots_.size()) {
            slots_.pop_back();
            while (!slots_.empty() && !slots_.back()) {
                slots_.pop_back();
                holes_--;
            }
        } else {
            holes_++;
        }
        if (holes_ > 64 && holes_ * 2 > slots_.size())
            closeHoles();
        return taken;
    }

    void clear()
    {
        slots_.clear();
        holes_ = hint_ = 0;
    }

private:
    std::size_t find(const T *item) const
    {
        const std::size_t n = slots_.size();
        for (std::size_t i = hint_, tried = 0; i < n && tried < 4; i++, tried++)
            if (slots_[i].get() == item)
                return i;
        for (std::size_t i = n; i-- > 0;)
            if (slots_[i].get() == item)
                return i;
        return n;
    }

    void closeHoles()
    {
        std::size_t to = 0;
        for (auto &s : slots_)
            if (s)
                slots_[to++] = std::move(s);
        slots_.resize(to);
        holes_ = hint_ = 0;
    }

    Slots slots_;
    std::size_t holes_ = 0;
    std::size_t hint_ = 0; /* where the item taken last stood */
};
