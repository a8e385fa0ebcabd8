// SPDX-License-Identifier: GPL-3.0-or-later
// The interpreter's "go": which limit binds a search without a clock for the side to move
// (depth, move time, node count, whichever ends first), that such a search spends nothing
// of the kept clock and prints no budget, and that beside a clock the move time and the node
// count bind too. The options: every one read, clamped and refused by its row of the table, and
// the documents' option lists checked against the table.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "search_helpers.h"

namespace {

struct GoResult {
    std::string printed;
    int time_left;
    int64_t budget;             // ms, for a search bound by the clock
    int64_t elapsed;            // ms the whole command took, by the engine's clock
};

// Runs one "go" line in console mode on the start position with 7 seconds kept on the clock.
GoResult run_go(const char *line) {
    set_position(START_FEN);
    kept_clock = 7000;
    static char buffer[INPUT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", line);
    testing::internal::CaptureStdout();
    const ClockTime before = gtime();
    uci_command(buffer);
    GoResult r;
    r.elapsed = clock_span(before, gtime());
    r.printed = testing::internal::GetCapturedStdout();
    r.time_left = kept_clock;
    r.budget = search_limits.budget;
    return r;
}

class GoCommand : public testing::Test {};

}  // namespace

TEST_F(GoCommand, LimitsWithoutAClock) {
    struct Case {
        const char *line;
        uint64_t nodes;   // the count the search stops at (1: the first iteration's), 0: not bound by nodes
        int depth;        // the last iteration, 0: not bound by depth
        int movetime;     // ms from the start, 0: not bound by time
    };
    const Case cases[] = {
        { "go nodes 20000", 20000, 0, 0 },
        { "go nodes 0", 1, 0, 0 },                       // 0 or less counts as 1
        { "go nodes -40000", 1, 0, 0 },
        { "go depth 30 nodes 10000", 10000, 0, 0 },      // the node count ends first
        { "go nodes 5000000 depth 3", 0, 3, 0 },         // the depth ends first
        { "go movetime 60", 0, 0, 60 },
        { "go movetime 0", 0, 0, 1 },
        { "go movetime -5", 0, 0, 1 },
        { "go movetime 100000 depth 2", 0, 2, 0 },       // the depth ends first
        { "go btime 100 movetime 40", 0, 0, 40 },        // black's clock is not white's
        { "go movetime 10000 nodes 20000", 20000, 0, 0 },
        { "go movetime", 0, 0, 0 },                      // no number: budgeted from 7000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        reset_engine();
        GoResult r = run_go(c.line);
        EXPECT_NE(r.printed.find("bestmove "), std::string::npos);
        if (std::strcmp(c.line, "go movetime") == 0) {
            EXPECT_EQ(r.time_left, 7000 - 7000 / 40);  // the keyword without a number is absent
            continue;
        }
        EXPECT_EQ(r.time_left, 7000) << "a search without a clock spends none of it";
        EXPECT_EQ(r.printed.find("cur_time:"), std::string::npos) << "and prints no budget";
        if (c.nodes > 1) {
            EXPECT_EQ(nodes, c.nodes);
        } else if (c.nodes == 1) {
            EXPECT_EQ(idepth, 1) << "a node limit does not cut the first iteration short";
            EXPECT_NE(pv[0][0], 0);
        }
        if (c.depth) {
            EXPECT_EQ(idepth, c.depth);
        }
        if (c.movetime) {
            EXPECT_EQ(r.budget, c.movetime);
            EXPECT_GE(r.elapsed, c.movetime) << "a move time is not cut short";
            EXPECT_LT(idepth, 50);
        }
    }
}

// Beside a clock a move time and a node count bind too, the first one reached ending the
// search (clients send them together when a caller asks for a move time or a node count in a
// timed game); what the clock keeps is what its own budget leaves.
TEST_F(GoCommand, AClockAndTheOtherLimitsAllBind) {
    GoResult r = run_go("go wtime 7000 movetime 20");
    EXPECT_EQ(r.budget, 20);
    EXPECT_EQ(r.time_left, 7000 - 175);
    EXPECT_NE(r.printed.find("Using 0.020  secs out of 6.825 time left\n"), std::string::npos);
    EXPECT_GE(r.elapsed, 20);
    EXPECT_LT(r.elapsed, 175) << "the move time ended it, not the clock";
    r = run_go("go wtime 7000 movetime 100000");
    EXPECT_EQ(r.budget, 175) << "the clock's budget is the shorter";
    r = run_go("go wtime 7000 nodes 1000");
    EXPECT_EQ(r.budget, 175);
    EXPECT_EQ(search_limits.node_limit, 1000u);
    EXPECT_LE(nodes, 8192u) << "the node count ended it";
}

// ---- the options ---------------------------------------------------------------------------

namespace {

// Runs one line through the interpreter and returns what it printed.
std::string run_line(const std::string &line) {
    static char buffer[INPUT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    testing::internal::CaptureStdout();
    uci_command(buffer);
    return testing::internal::GetCapturedStdout();
}

// The option's name as a front end may also write it: other letter case, blanks doubled.
std::string mangled_name(const UciOption &o) {
    std::string name;
    for (const char *p = o.name; *p; p++) {
        if (*p == ' ') name += "  ";
        else name += static_cast<char>(std::isupper(static_cast<unsigned char>(*p)) ? std::tolower(*p) : std::toupper(*p));
    }
    return name;
}

// The value an option holds: its store, or for Hash (kept nowhere but in the table's size)
// the megabytes of the table.
int held_value(const UciOption &o) {
    if (o.value) return *o.value;
    return table_megabytes();
}

}  // namespace

// Every spin option: a value beyond the range becomes its end, however far beyond (and Hash's
// 1 is 16); a line without a number is answered with the option's range and leaves the value.
// A dropped or misplaced clamp of any one option fails its row.
TEST(Options, SpinValuesClampedOrRefused) {
    for (const UciOption &o : uci_options) {
        if (o.type != OPTION_SPIN) continue;
        SCOPED_TRACE(o.name);
        const bool columns = o.form == OPTION_COLUMNS;
        struct Case {
            long long given;
            int held;
        };
        const Case cases[] = {
            { static_cast<long long>(o.max) + 1, o.max },
            { 99999999999LL, o.max },
            { static_cast<long long>(o.min) - 1, o.min },
            { -99999999999LL, o.min },
            { o.min, o.min },
            { 1, columns ? 16 : std::clamp(1, o.min, o.max) },
            { o.max, o.max },
        };
        for (const Case &c : cases) {
            const std::string name = &c == &cases[0] ? mangled_name(o) : std::string(o.name);
            const std::string line = "setoption name " + name + " value " + std::to_string(c.given);
            SCOPED_TRACE(line);
            const int before = held_value(o);
            const std::string reply = run_line(line);
            // only Hash answers a change: the size it took, which the table has; a size this
            // machine may not give (its largest) can keep the table that was
            if (!o.value && c.held > 1024 && reply.compare(0, 15, "cannot allocate") == 0) {
                EXPECT_EQ(reply, "cannot allocate " + std::to_string(c.held) + " MB for the hash table: keeping the " +
                                     std::to_string(before) + " MB table\n");
                EXPECT_EQ(held_value(o), before);
                continue;
            }
            EXPECT_EQ(held_value(o), c.held);
            EXPECT_EQ(reply, o.value ? "" : "setting hash size to " + std::to_string(c.held) + "\n");
        }
        // a value in the range that is not the default, then lines without a number
        run_line("setoption name " + std::string(o.name) + " value " + std::to_string(o.min + 1));
        const int kept = held_value(o);
        ASSERT_EQ(kept, o.min + 1);
        for (const std::string rest : { " value many", " value", "", " value -" }) {
            const std::string text = std::string(o.name) + rest;
            const std::string expected =
                columns ? "" : std::string(o.name) + " takes " + o.takes + ", " + std::to_string(o.min) +
                                   " to " + std::to_string(o.max) + ": " + text + "\n";
            EXPECT_EQ(run_line("setoption name " + text), expected) << text;
            EXPECT_EQ(held_value(o), kept) << text;
        }
    }
}

// Every check option takes "true" and "false" in any letter case, blanks around them, and
// answers anything else with its one line, the value left as it was.
TEST(Options, CheckValuesTrueOrFalse) {
    for (const UciOption &o : uci_options) {
        if (o.type != OPTION_CHECK) continue;
        SCOPED_TRACE(o.name);
        struct Case {
            const char *rest;
            int held;  // -1: refused
        };
        const Case cases[] = {
            { " value true", 1 },     { " value FALSE", 0 },  { " value True  ", 1 },
            { "  value   fAlSe", 0 }, { " value yes", -1 },   { " value 1", -1 },
            { " value truer", -1 },   { " value true false", -1 }, { " value", -1 },
            { "", -1 },               { " values true", -1 },
        };
        int held = o.default_value;
        for (const Case &c : cases) {
            const std::string text = mangled_name(o) + c.rest;
            const std::string reply = run_line("setoption name " + text);
            if (c.held < 0) {
                EXPECT_EQ(reply, std::string(o.name) + " takes the value true or false: " + text + "\n");
            } else {
                EXPECT_EQ(reply, "") << text;
                held = c.held;
            }
            if (o.value) {
                EXPECT_EQ(*o.value, held) << text;
            }
        }
    }
}

// After a reset and "uci" every option holds the default that "uci" declares, whatever was set
// before; at the console Move Overhead is 0 until "uci" (no front end sits between the engine
// and the clock), and a value set before "uci" is kept.
TEST(Options, ResetGivesTheDeclaredDefaults) {
    for (const UciOption &o : uci_options)
        if (o.type != OPTION_BUTTON)
            run_line("setoption name " + std::string(o.name) + " value " +
                     (o.type == OPTION_CHECK ? (o.default_value ? "false" : "true")
                                             : std::to_string(o.default_value == o.max ? o.min : o.max)));
    reset_engine();
    EXPECT_EQ(play_options.move_overhead, 0) << "the console's overhead";
    run_line("uci");
    for (const UciOption &o : uci_options) {
        SCOPED_TRACE(o.name);
        if (o.value) {
            EXPECT_EQ(*o.value, o.default_value);
        }
    }
    EXPECT_EQ(hash_entries, START_HASH_ENTRIES) << "Hash's default is the start-up table";
    reset_engine();
    run_line("setoption name Move Overhead value 0");
    run_line("uci");
    EXPECT_EQ(play_options.move_overhead, 0) << "a value set before \"uci\" stays";
}

// ---- the documents' option lists -----------------------------------------------------------

namespace {

typedef std::vector<std::pair<std::string, std::string>> OptionList;  // name, kind

// The kind of an option as the documents write it: "spin, default 4, min 4, max 256",
// "check, default true", "button".
std::string kind_of(const UciOption &o) {
    if (o.type == OPTION_BUTTON) return "button";
    if (o.type == OPTION_STRING) return "string, default <empty>";
    if (o.type == OPTION_CHECK) return std::string("check, default ") + (o.default_value ? "true" : "false");
    return "spin, default " + std::to_string(o.default_value) + ", min " + std::to_string(o.min) +
           ", max " + std::to_string(o.max);
}

OptionList table_options() {
    OptionList list;
    for (const UciOption &o : uci_options) list.emplace_back(o.name, kind_of(o));
    return list;
}

std::vector<std::string> source_lines(const char *file) {
    std::ifstream in(std::string(QUENOX_SOURCE_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool starts(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "NAME (KIND)" as an entry, or an entry that names the line it could not read.
std::pair<std::string, std::string> entry_of(const std::string &text) {
    const size_t open = text.rfind(" (");
    if (open == std::string::npos || text.back() != ')') return { "unreadable: " + text, "" };
    return { text.substr(0, open), text.substr(open + 2, text.size() - open - 3) };
}

}  // namespace

// The manual page, the user's README and the developer's README each list every option of
// the table, in its order, with its type, default and range as the table has them, and no
// other; the manual's copies of the "uci" reply are the engine's own declarations.
TEST(Options, DocumentsListTheTable) {
    const OptionList table = table_options();

    // the manual: OPTIONS holds a tagged paragraph per option, "\fBNAME\fR (KIND)"
    const std::vector<std::string> man = source_lines("doc/quenox.6");
    OptionList listed;
    bool inside = false;
    for (size_t i = 0; i < man.size(); i++) {
        if (starts(man[i], ".SH")) inside = man[i] == ".SH OPTIONS";
        if (!inside || (man[i] != ".TP" && man[i] != ".TQ") || i + 1 == man.size()) continue;
        const std::string &tag = man[i + 1];
        const size_t end = tag.find("\\fR ");
        if (!starts(tag, "\\fB") || end == std::string::npos) listed.emplace_back("unreadable: " + tag, "");
        else listed.push_back(entry_of(tag.substr(3, end - 3) + tag.substr(end + 3)));
    }
    EXPECT_EQ(listed, table) << "doc/quenox.6, OPTIONS";

    std::vector<std::string> declared;
    std::istringstream uci_reply(run_line("uci"));
    for (std::string line; std::getline(uci_reply, line);)
        if (starts(line, "option name ")) declared.push_back(line);
    std::vector<std::string> shown;
    for (const std::string &line : man)
        if (starts(trimmed(line), "option name ")) shown.push_back(trimmed(line));
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < shown.size(); i += declared.size()) {
        const std::vector<std::string> block(shown.begin() + static_cast<long>(i),
                                             shown.begin() + static_cast<long>(std::min(shown.size(), i + declared.size())));
        EXPECT_EQ(block, declared) << "doc/quenox.6, a \"uci\" reply";
    }

    // the user's README: under "Options", a line indented by two blanks per option,
    // "NAME (KIND)", its description indented further
    const std::vector<std::string> guide = source_lines("doc/README");
    listed.clear();
    inside = false;
    for (size_t i = 0; i + 1 < guide.size(); i++) {
        if (starts(guide[i + 1], "---")) inside = guide[i] == "Options";
        if (inside && starts(guide[i], "  ") && guide[i][2] != ' ') listed.push_back(entry_of(guide[i].substr(2)));
    }
    EXPECT_EQ(listed, table) << "doc/README, Options";

    // the developer's README: in "The UCI dialogue", a table row per option,
    // "| `NAME` | TYPE | DEFAULT | MIN | MAX | ... |" with the cells that do not apply empty
    const std::vector<std::string> readme = source_lines("README.md");
    listed.clear();
    inside = false;
    for (const std::string &line : readme) {
        if (starts(line, "## ")) inside = line == "## The UCI dialogue";
        if (!inside || !starts(line, "| `")) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
        if (cells.size() < 6 || cells[0].size() < 2) {
            listed.emplace_back("unreadable: " + line, "");
            continue;
        }
        std::string kind = cells[1];
        if (!cells[2].empty()) kind += ", default " + cells[2];
        if (!cells[3].empty() || !cells[4].empty()) kind += ", min " + cells[3] + ", max " + cells[4];
        listed.emplace_back(cells[0].substr(1, cells[0].size() - 2), kind);
    }
    EXPECT_EQ(listed, table) << "README.md, The UCI dialogue";
}

// Nothing of one "go" but what it leaves of the clock reaches the next: after "movestogo 1"
// (four fifths of the clock) a plain clock is budgeted a fortieth again, and a "go" without
// a clock budgets from what the first left.
TEST_F(GoCommand, MovesToGoBindsOneGoOnly) {
    TestClock clock(1000000, 10000);  // every reading 10 s on: each search ends at its first check
    GoResult r = run_go("go movestogo 1 wtime 10000");
    EXPECT_EQ(r.budget, 8000);
    EXPECT_EQ(r.time_left, 2000);
    r = run_go("go wtime 10000");
    EXPECT_EQ(r.budget, 250);
    EXPECT_EQ(r.time_left, 9750);
    EXPECT_NE(r.printed.find("Using 0.250  secs out of 9.750 time left\n"), std::string::npos);
    run_go("go movestogo 1 wtime 10000");
    static char plain[] = "go";
    testing::internal::CaptureStdout();
    uci_command(plain);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_limits.budget, 50) << "a fortieth of the 2000 ms left";
    EXPECT_EQ(kept_clock, 1950);
}
