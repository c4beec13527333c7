/* The one road of modal questions. Answers queued in advance are taken
 * before the presenter is consulted, so a test that queues an answer never
 * sees a dialog; the lock only guards the queue and the presenter slot, and
 * is released before either runs (an answerer may ask again). Questions
 * are asked on the main thread only (asserted in Debug builds). */
#include "environment/questions.h"
#include "kernel/systhread.h"

#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <mutex>
#include <utility>

namespace {

std::mutex s_lock;
std::deque<VekQuestionAnswerer> s_inadvance;
VekQuestionAnswerer s_presenter;

} // namespace

void VekQuestion::setButton(int n, const std::string &title, bool enabled)
{
    if (n < 1 || n > 3)
        return;
    buttons[n - 1] = {true, title, enabled};
}

VekAnswer vek_question_ask(const VekQuestion &question)
{
    VEK_ASSERT_MAIN_THREAD();
    VekQuestionAnswerer answerer;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_inadvance.empty()) {
            answerer = std::move(s_inadvance.front());
            s_inadvance.pop_front();
        } else {
            answerer = s_presenter;
        }
    }
    if (!answerer)
        return {};
    return answerer(question);
}

void vek_question_set_presenter(VekQuestionAnswerer presenter)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_presenter = std::move(presenter);
}

bool vek_question_has_presenter()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return bool(s_presenter);
}

void vek_question_answer_in_advance(VekQuestionAnswerer answerer)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_inadvance.push_back(std::move(answerer));
}

void vek_question_answer_in_advance(int button)
{
    vek_question_answer_in_advance([button](const VekQuestion &) {
        VekAnswer a;
        a.button = button;
        return a;
    });
}

int vek_question_pending_answers()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return int(s_inadvance.size());
}

void vek_question_clear_answers()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_inadvance.clear();
}

/* ---- what an open chooser shows ---- */

namespace {

std::vector<std::string> filters_of(const std::string &patterns)
{
    std::vector<std::string> out;
    std::string piece;
    auto flush = [&] {
        const size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
        if (a != std::string::npos)
            out.push_back(piece.substr(a, b - a + 1));
        piece.clear();
    };
    for (char c : patterns) {
        if (c == ';' || c == ',' || c == ':')
            flush();
        else
            piece += c;
    }
    flush();
    return out;
}

bool name_matches(const std::vector<std::string> &filters, const std::string &name)
{
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
        if (fnmatch(it->c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

std::string leaf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool vek_question_file_shown(const std::string &patterns, const std::string &path)
{
    const std::vector<std::string> filters = filters_of(patterns);
    if (filters.empty() || name_matches(filters, leaf(path)))
        return true;
    struct stat link, target;
    if (lstat(path.c_str(), &link) != 0)
        return false;
    if (S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (stat(path.c_str(), &target) != 0 || !realpath(path.c_str(), resolved))
            return false;
        return S_ISDIR(target.st_mode) || name_matches(filters, leaf(resolved));
    }
    return S_ISDIR(link.st_mode);
}
