// SPDX-License-Identifier: GPL-3.0-or-later
// engine_process.cpp -- the pipe driver of the end-to-end tests, over the support library's.
#include "engine_process.h"

#include <algorithm>

#include <gtest/gtest.h>

EngineProcess::EngineProcess(const ChildOptions &options) {
    std::vector<std::string> args = options.argv;
    is_engine_ = args.empty();
    if (is_engine_) args.push_back(QUENOX_BINARY);
    if (!start_child(child_, args, options.dir, options.address_space_limit)) {
        ADD_FAILURE() << "cannot start " << args[0];
        child_.eof = true;  // every read returns at once
        return;
    }
    exchange_deadline_ = steady_ms() + exchange_ms_;
    std::string line;
    for (int i = 0; i < options.banner_lines; i++)
        if (!read_line(line)) {
            ADD_FAILURE() << "no banner from " << args[0];
            return;
        }
}

// A test that did not wait for the end itself still learns how the child ended: its input is
// closed, and a crash, a failed assertion or a sanitizer's report by then fails the test. The
// engine ends with status 1 at the end of its input (0 when a "quit" came first); other
// programs (adapters) may end as they like, short of a signal.
EngineProcess::~EngineProcess() {
    if (status_ == -1 && !abandoned_ && child_.pid > 0) {
        close_child_input(child_);
        const int st = wait_child(child_, steady_ms() + REPLY_TIMEOUT_MS);
        if (st == -1)
            ADD_FAILURE() << "the child did not end within " << REPLY_TIMEOUT_MS
                          << " ms of the end of its input";
        else if (st >= 128 || (is_engine_ && st != 0 && st != 1))
            ADD_FAILURE() << "at the end of its input the child ended with status " << st;
    }
    stop_child(child_, false);
}

void EngineProcess::send(const std::string &text, bool raw) {
    exchange_deadline_ = steady_ms() + exchange_ms_;
    if (abandoned_) return;  // the failure is reported already
    if (!send_to_child(child_, raw ? text : text + "\n"))
        ADD_FAILURE() << "cannot write to the engine: " << text;
}

void EngineProcess::close_input() {
    exchange_deadline_ = steady_ms() + exchange_ms_;
    close_child_input(child_);
}

void EngineProcess::abandon(const std::string &why) {
    if (abandoned_) return;
    abandoned_ = true;
    std::string last;
    for (const std::string &l : recent_) last += "\n  " + l;
    ADD_FAILURE() << why << "; the last lines read:" << (last.empty() ? " none" : last);
    child_.eof = true;  // every later read returns at once
    if (status_ == -1) {
        stop_child(child_, false);
        child_.eof = true;
        status_ = -2;  // not the child's answer
    }
}

bool EngineProcess::read_line(std::string &line, int timeout_ms) {
    const long long line_deadline = steady_ms() + timeout_ms;
    switch (read_child_line(child_, line, std::min(line_deadline, exchange_deadline_))) {
    case LINE:
        recent_.push_back(line.substr(0, 200));
        if (recent_.size() > 3) recent_.erase(recent_.begin());
        return true;
    case CLOSED:
        return false;
    case TIMED_OUT:
        break;
    }
    if (steady_ms() >= exchange_deadline_)
        abandon("no end of the exchange within " + std::to_string(exchange_ms_) + " ms");
    return false;
}

std::vector<std::string> EngineProcess::read_until(const std::string &last, int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, timeout_ms)) {
        lines.push_back(line);
        if (line == last) return lines;
    }
    abandon((child_.eof ? "the output ended" : "timed out") + std::string(" waiting for \"") +
            last + "\"");
    return lines;
}

std::vector<std::string> EngineProcess::read_until_prefix(const std::string &prefix,
                                                          int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, timeout_ms)) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return lines;
    }
    abandon((child_.eof ? "the output ended" : "timed out") +
            std::string(" waiting for a line starting \"") + prefix + "\"");
    return lines;
}

std::vector<std::string> EngineProcess::command(const std::string &line) {
    send(line);
    send("isready");
    std::vector<std::string> lines = read_until("readyok");
    if (!lines.empty() && lines.back() == "readyok") lines.pop_back();
    return lines;
}

std::string EngineProcess::read_for(int ms) {
    const long long deadline = steady_ms() + ms;
    for (long long left; (left = deadline - steady_ms()) > 0 &&
                         fill_from_child(child_, static_cast<int>(left));) {}
    std::string all = child_.buffer;
    child_.buffer.clear();
    return all;
}

int EngineProcess::wait_exit(int timeout_ms) {
    if (status_ != -1) return status_;
    const int st = wait_child(child_, steady_ms() + timeout_ms);
    child_.buffer.clear();  // what it printed meanwhile is not looked at
    if (st == -1) {
        stop_child(child_, false);  // not our answer: the child is killed on timeout
        child_.eof = true;
        status_ = -2;
        ADD_FAILURE() << "the engine did not exit in time";
        return -1;
    }
    status_ = st;
    return status_;
}
