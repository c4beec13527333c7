/* The one road of modal questions. Answers queued in advance are taken
 * before the presenter is consulted, so a test that queues an answer never
 * sees a dialog; the lock only guards the queue and the presenter slot, and
 * is released before either runs (an answerer may ask again). Questions
 * are asked on the main thread only (asserted in Debug builds). */
#include "environment/questions.h"
#include "kernel/systhread.h"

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
