// SPDX-License-Identifier: GPL-3.0-or-later
// info_line.h -- the engine's UCI "info" lines taken apart, for the end-to-end tests. Three
// forms, each with its fields in one order:
//   a line:     info depth D seldepth S [multipv K] score cp X|mate N [lowerbound|upperbound]
//               [wdl W D L] time T nodes N nps V hashfull H pv m1 m2 ... (ends in a blank)
//   progress:   info nodes N nps V hashfull H time T
//   the move:   info depth D currmove M currmovenumber K
// read_info gives kind NOT_INFO for a line that is none of them (and for any other line).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct InfoLine {
    enum Kind { NOT_INFO, REPORT, PROGRESS, CURRMOVE } kind = NOT_INFO;
    int depth = 0, seldepth = 0, multipv = 0;  // multipv 0 when the field is absent
    bool mate = false;                         // score mate N rather than cp X
    int score = 0;
    std::string bound;                         // "", "lowerbound" or "upperbound"
    bool has_wdl = false;
    int wdl[3] = { 0, 0, 0 };
    int64_t time = 0, nodes = 0, nps = 0;
    int hashfull = 0;
    std::vector<std::string> pv;
    std::string currmove;
    int currmovenumber = 0;
};

namespace info_detail {
inline bool number(const std::string &w, int64_t *v, bool allow_sign = false) {
    size_t i = 0;
    if (allow_sign && !w.empty() && w[0] == '-') i = 1;
    if (i == w.size() || w.size() > 19) return false;
    for (size_t j = i; j < w.size(); j++)
        if (w[j] < '0' || w[j] > '9') return false;
    *v = std::stoll(w);
    return true;
}
inline bool number(const std::string &w, int *v, bool allow_sign = false) {
    int64_t n;
    if (!number(w, &n, allow_sign) || n > INT32_MAX || n < INT32_MIN) return false;
    *v = static_cast<int>(n);
    return true;
}
}  // namespace info_detail

inline InfoLine read_info(const std::string &line) {
    using info_detail::number;
    InfoLine r, bad;
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    if (w.size() < 2 || w[0] != "info") return bad;
    size_t i = 1;
    auto field = [&](const char *name) { return i < w.size() && w[i] == name && i + 1 < w.size(); };
    if (w[1] == "nodes") {
        if (w.size() != 9 || w[3] != "nps" || w[5] != "hashfull" || w[7] != "time" ||
            !number(w[2], &r.nodes) || !number(w[4], &r.nps) || !number(w[6], &r.hashfull) ||
            !number(w[8], &r.time))
            return bad;
        r.kind = InfoLine::PROGRESS;
        return r;
    }
    if (!field("depth") || !number(w[2], &r.depth)) return bad;
    i = 3;
    if (field("currmove")) {
        if (w.size() != 7 || w[5] != "currmovenumber" || !number(w[6], &r.currmovenumber))
            return bad;
        r.currmove = w[4];
        r.kind = InfoLine::CURRMOVE;
        return r;
    }
    if (!field("seldepth") || !number(w[i + 1], &r.seldepth)) return bad;
    i += 2;
    if (field("multipv")) {
        if (!number(w[i + 1], &r.multipv)) return bad;
        i += 2;
    }
    if (!field("score") || i + 2 >= w.size() || (w[i + 1] != "cp" && w[i + 1] != "mate") ||
        !number(w[i + 2], &r.score, true))
        return bad;
    r.mate = w[i + 1] == "mate";
    i += 3;
    if (i < w.size() && (w[i] == "lowerbound" || w[i] == "upperbound")) r.bound = w[i++];
    if (field("wdl")) {
        if (i + 3 >= w.size()) return bad;
        for (int k = 0; k < 3; k++)
            if (!number(w[i + 1 + static_cast<size_t>(k)], &r.wdl[k])) return bad;
        r.has_wdl = true;
        i += 4;
    }
    if (!field("time") || !number(w[i + 1], &r.time)) return bad;
    i += 2;
    if (!field("nodes") || !number(w[i + 1], &r.nodes)) return bad;
    i += 2;
    if (!field("nps") || !number(w[i + 1], &r.nps)) return bad;
    i += 2;
    if (!field("hashfull") || !number(w[i + 1], &r.hashfull)) return bad;
    i += 2;
    if (i >= w.size() || w[i] != "pv" || line.empty() || line.back() != ' ') return bad;
    r.pv.assign(w.begin() + static_cast<long>(i) + 1, w.end());
    r.kind = InfoLine::REPORT;
    return r;
}

// 1 when line is an "info" line with a score (the first form above).
inline bool is_report_line(const std::string &line) {
    return line.compare(0, 11, "info depth ") == 0 && line.find(" currmove ") == std::string::npos;
}
