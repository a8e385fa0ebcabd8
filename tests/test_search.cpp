// SPDX-License-Identifier: GPL-3.0-or-later
// The quiescence and alpha-beta searches: stand pat, mates and stalemates by ply, the
// static cut, each futility margin, the null move's conditions and reductions, the mate
// threat, each extension and their cap, when internal iterative deepening runs and the list
// it must leave intact, repetitions and the principal variation. A small change to any of
// the search's numbers fails a row here.
#include <algorithm>
#include <cstring>
#include <vector>

#include "search_helpers.h"
#include "support.h"

namespace {

class Searching : public testing::Test {};

// The slot of the position reached by passing: the key differs by the side-to-move key only.
HashSlot null_child_slot() {
    HashKey key = board.hash ^ zobrist_side[0];
    return read_slot(tt[key % static_cast<HashKey>(hash_entries)]);
}

// Sets up a table row: a fresh search state, the row's position as a search node, and its
// material total when the row names one (0 keeps the position's own). Returns the static
// score, which also builds the node's attack maps.
int set_up_row(const char *fen, int material) {
    reset_engine();
    prepare_node(fen);
    if (material) know_stack[0].material = material;
    return evaluate();
}

}  // namespace

TEST_F(Searching, QuiescenceStandsPatAndResolvesChecks) {
    enum Expect { STATIC, ALPHA, FIXED };
    struct Case {
        const char *what, *fen;
        int at_ply;
        bool relative;  // the window is given relative to the static score
        int alpha, beta;
        Expect expect;
        int fixed = 0;  // the expected score when expect is FIXED
    };
    const Case cases[] = {
        // white in check by the rook on e2, but far ahead: the static score already reaches
        // beta, so no evasion is looked at
        { "stand pat in check", "4k3/8/8/8/8/8/4r3/QQQ1K3 w - - 0 1", 0, true, -100, -50, STATIC },
        // mate in the corner: no evasion is even generated
        { "mated at ply 3", "R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", 3, false, -INF_SCORE, INF_SCORE,
          FIXED, 3 - INF_SCORE },
        // the only evasion (the pinned bishop to f8) is illegal: no move, yet no mate either
        { "every evasion illegal", "R6k/6bp/8/8/8/8/8/B3K3 b - - 0 1", 0, false, -INF_SCORE,
          INF_SCORE, STATIC },
        // Rxa7 would win the queen, but the bishop pins the rook to its king
        { "a pinned piece's capture is illegal", "4k3/Q2r4/8/1B6/8/8/8/6K1 b - - 0 1", 0, false,
          -INF_SCORE, INF_SCORE, STATIC },
        { "no captures: the static score", START_FEN, 0, false, -INF_SCORE, INF_SCORE, STATIC },
        { "no captures, alpha above it", START_FEN, 0, true, 300, 400, ALPHA },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prepare_node(c.fen, c.at_ply);
        int ev = evaluate();
        int alpha = c.relative ? ev + c.alpha : c.alpha;
        int beta = c.relative ? ev + c.beta : c.beta;
        int expect = c.expect == STATIC ? ev : c.expect == ALPHA ? alpha : c.fixed;
        EXPECT_EQ(q_search(alpha, beta), expect);
        EXPECT_EQ(ply, c.at_ply);
    }
}

// The searches take a 0 at the king's square of the attack map as proof that the king is not
// attacked while the other side has at most thirteen pieces besides king and pawns: the
// byte of a square that many attack, and two pawns too, must not have wrapped back to 0.
TEST_F(Searching, AttackMapShowsAKingFifteenPiecesAttack) {
    prepare_node("8/3N1N2/2NBQQ2/3RkQ2/2NPRPN1/3N1N2/8/7K b - - 0 1");
    evaluate();
    ASSERT_EQ(know_stack[0].pieces[WHITE], 13);
    EXPECT_NE(attack_tab[WHITE][E5], 0);
}

TEST_F(Searching, QuiescenceShutsOutLosingCaptures) {
    // the queen can only take a pawn that the b5 pawn guards: nothing is searched
    prepare_node("6k1/8/8/1p6/p7/8/8/3Q2K1 w - - 0 1");
    q_search(-INF_SCORE, INF_SCORE);
    EXPECT_EQ(nodes, 1u);
    // a pawn takes the queen: searched
    prepare_node("6k1/8/8/3q4/4P3/8/8/6K1 w - - 0 1");
    int ev = evaluate();
    EXPECT_GT(q_search(-INF_SCORE, INF_SCORE), ev + 500);
    EXPECT_GT(nodes, 1u);
}

TEST_F(Searching, QuiescenceStopRepetitionAndPlyLimit) {
    prepare_node(START_FEN);
    stop_search = 1;
    EXPECT_EQ(q_search(-INF_SCORE, INF_SCORE), 0);
    EXPECT_EQ(nodes, 0u) << "a stopped search counts no node";
    stop_search = 0;

    setup_position(START_FEN);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3" });  // the position after g1f3 again
    init_search();
    EXPECT_EQ(repetition(), 1);
    EXPECT_EQ(q_search(-INF_SCORE, INF_SCORE), 0);
    EXPECT_EQ(nodes, 1u) << "counted, then scored as a draw";

    ply = MAX_SEARCH_PLY + 1;
    know_stack[ply].material = board_material();
    int ev = evaluate();
    EXPECT_EQ(q_search(-INF_SCORE, INF_SCORE), ev) << "beyond ply 50 the static score";
    ply = 0;
}

// The path ends one ply past MAX_SEARCH_PLY: at that ply itself both searches still do their
// work. The alpha-beta search tries the quiet push to the seventh (the quiescence search
// would stand pat), and the quiescence search takes the queen.
TEST_F(Searching, TheLastPlyOfThePathIsStillSearched) {
    prepare_node("7k/8/4P3/8/8/8/8/K7 w - - 0 1", MAX_SEARCH_PLY);
    const int ev = evaluate();
    EXPECT_GT(search(2 * ONE_PLY, -INF_SCORE, INF_SCORE, 1), ev) << "a full node: e6e7 tried";
    EXPECT_EQ(lan_move(pv[MAX_SEARCH_PLY][MAX_SEARCH_PLY]), std::string("e6e7"));

    prepare_node("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", MAX_SEARCH_PLY);
    EXPECT_GT(q_search(-INF_SCORE, INF_SCORE), evaluate() + 500) << "a capture searched";
}

TEST_F(Searching, MateAndStalemateByPly) {
    prepare_node("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 5);
    EXPECT_EQ(search(4, -INF_SCORE, INF_SCORE, 1), 5 - INF_SCORE);
    // the parent at ply 4 mates in one
    prepare_node("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4);
    EXPECT_EQ(search(8, -INF_SCORE, INF_SCORE, 1), INF_SCORE - 5);
    EXPECT_EQ(lan_move(pv[4][4]), std::string("a1a8"));
    EXPECT_EQ(pv_length[4], 5);
    prepare_node("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2);  // black to move, stalemated
    EXPECT_EQ(search(8, -INF_SCORE, INF_SCORE, 1), 0);
}

TEST_F(Searching, StaticCutAtTheLastPly) {
    struct Case {
        const char *what, *fen;
        int window, beta_below_ev, extend, material, do_null;
        bool cut;
    };
    // beta 20 below the static score, as with ev 120 and beta 100
    const Case cases[] = {
        { "the cut", START_FEN, 1, 20, 0, 3000, 1, true },
        { "a principal-variation window", START_FEN, 50, 20, 0, 3000, 1, false },
        { "the move into the node was extended", START_FEN, 1, 20, 3, 3000, 1, false },
        { "material 2730 is not enough", START_FEN, 1, 20, 0, 2730, 1, false },
        { "no null move allowed", START_FEN, 1, 20, 0, 3000, 0, false },
        { "static score below beta", START_FEN, 1, -1, 0, 3000, 1, false },
        // the white knight on e5 hangs to the d6 pawn: the hanging value takes ev below beta
        { "hanging material", "rnbqkbnr/ppp1pppp/3p4/4N3/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 3", 1,
          20, 0, 3000, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(c.fen);
        know_stack[0].material = c.material;
        know_stack[0].extend = c.extend;
        int ev = evaluate();
        int beta = ev - c.beta_below_ev;
        Move *sentinel = know_stack[1].ms = &move_stack[1000];
        int v = search(4, beta - c.window, beta, c.do_null);
        if (c.cut) {
            EXPECT_EQ(v, beta);
            EXPECT_EQ(nodes, 1u);
            EXPECT_EQ(know_stack[1].ms, sentinel) << "no move was generated";
        } else {
            EXPECT_GT(nodes, 1u);
        }
    }
}

TEST_F(Searching, FutilityMarginsByDepthAndMaterial) {
    // Only quiet moves, none extended but where a row says so: a node whose margin lets
    // alpha - margin rise above the static score prunes them all and returns -INF_SCORE
    // having counted itself only; one that does not searches them.
    const char *middle = "r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R w KQkq - 4 3";
    const char *ending = "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1";
    const char *checked = "4k3/8/8/8/8/8/8/r3K3 w - - 0 1";  // three quiet king steps
    struct Case {
        const char *what, *fen;
        int material;  // 0: the board's
        int depth, above_ev, window;
        bool pruned;
    };
    const Case cases[] = {
        { "depth 6, middle game: margin 150", middle, 0, 6, 151, 1, true },
        { "depth 6, middle game: alpha - 150 is the static score", middle, 0, 6, 150, 1, false },
        { "depth 7 is still near: 150", middle, 0, 7, 151, 1, true },
        { "depth 8: margin 300", middle, 0, 8, 301, 1, true },
        { "depth 8: alpha - 300 is the static score", middle, 0, 8, 300, 1, false },
        { "depth 11 is the last with futility", middle, 0, 11, 301, 1, true },
        { "depth 12: no futility", middle, 0, 12, 2000, 1, false },
        { "depth 6, ending: margin 200", ending, 0, 6, 201, 1, true },
        { "depth 6, ending: within 200", ending, 0, 6, 200, 1, false },
        { "depth 7, ending: still 200", ending, 0, 7, 201, 1, true },
        { "depth 8, ending: margin 400", ending, 0, 8, 401, 1, true },
        { "depth 8, ending: within 400", ending, 0, 8, 400, 1, false },
        { "material 2730 takes the middle-game margins", middle, 2730, 6, 151, 1, true },
        { "material 2729 takes the ending's", middle, 2729, 6, 151, 1, false },
        { "material 2729 at the ending's margin", middle, 2729, 6, 201, 1, true },
        { "a principal-variation window", middle, 0, 6, 151, 100, false },
        { "an extended quiet move (to the seventh) is never pruned",
          "4k3/8/P7/8/8/8/1P6/4K3 w - - 0 1", 0, 6, 2000, 1, false },
        { "in check", checked, 0, 6, 2000, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int ev = set_up_row(c.fen, c.material);
        int alpha = ev + c.above_ev;
        int v = search(c.depth, alpha, alpha + c.window, 1);
        if (c.pruned) {
            EXPECT_EQ(v, -INF_SCORE) << "every move pruned";
            EXPECT_EQ(nodes, 1u);
        } else {
            EXPECT_GT(v, -INF_SCORE);
            EXPECT_GT(nodes, 1u);
        }
    }
}

TEST_F(Searching, NullMoveConditions) {
    struct Case {
        const char *what, *fen;
        int depth, do_null, beta_below_ev;
        bool upper_bound_below_beta, tried;
    };
    const char *ahead = "rnb1k3/8/8/8/8/8/1QQQ4/4K3 w - - 0 1";  // black can take nothing
    const Case cases[] = {
        { "far ahead", ahead, 8, 1, 500, false, true },
        { "a ply and a quarter left is enough", ahead, 5, 1, 500, false, true },
        { "one ply left is not: the static cut instead", ahead, 4, 1, 500, false, false },
        { "the reply to a null move", ahead, 8, 0, 500, false, false },
        { "static score below beta", ahead, 8, 1, -1, false, false },
        { "an upper bound below beta in the table", ahead, 8, 1, 500, true, false },
        { "in check", "4k3/8/8/8/8/8/4r3/QQQ1K3 w - - 0 1", 8, 1, 500, false, false },
        { "king and pawns only", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 8, 1, 500, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(c.fen);
        int ev = evaluate();
        int beta = ev - c.beta_below_ev;
        if (c.upper_bound_below_beta) store_hash(4, beta - 10, HASH_UPPER, 0);  // too shallow to cut
        // the newest history entry above the node shows what was played last from it: a pass
        // that cut off leaves its 0 there, a searched move its own word
        move_hist[board.gameply + 1].move = -1;
        search(c.depth, beta - 1, beta, c.do_null);
        EXPECT_EQ(move_hist[board.gameply + 1].move == 0, c.tried);
    }
}

TEST_F(Searching, NullMoveReductionByTheOpponentsPieces) {
    struct Case {
        const char *what, *fen;
        int child_depth;
    };
    const Case cases[] = {
        { "three opposing pieces: three and a half plies", "rnb1k3/8/8/8/8/8/1QQQ4/4K3 w - - 0 1",
          6 },
        { "two opposing pieces: three plies", "rn2k3/8/8/8/8/8/1QQQ4/4K3 w - - 0 1", 8 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(c.fen);
        int ev = evaluate();
        int beta = ev - 500;
        EXPECT_GE(search(20, beta - 1, beta, 1), beta);
        const HashSlot e = null_child_slot();
        EXPECT_EQ(e.hkey, board.hash ^ zobrist_side[0]) << "the passed position was stored";
        EXPECT_EQ(e.depth, c.child_depth);
    }
}

TEST_F(Searching, OnlyAMateFoundByPassingIsAMateThreat) {
    // A rook against a queen, and passing loses the rook to the e5 pawn: the pass fails
    // some 900 below the static score, far below any ordinary margin, yet it is no mate,
    // and no move here or below is extended for it.
    prepare_node("8/7q/2k5/4p3/3R4/8/8/K7 w - - 0 1");
    int ev = evaluate();
    ASSERT_LT(ev, -500);
    search(16, ev - 301, ev - 300, 1);
    EXPECT_EQ(search_stats.mthreat, 0);
}

TEST_F(Searching, ExtensionsByKindAndTheirCap) {
    // Each row searches a node at ply 0 (with root_search in a "root" row, which extends
    // checks alone) and reads from the table slot of the child after `move` the depth that
    // child was searched to: depth + extension - one ply. The opponent has no piece besides
    // king and pawns wherever the child must not cut by passing before it stores.
    enum Node { FULL, BELOW_EV, ROOT };  // full window, null window 300 below the static score
    struct Case {
        const char *what, *fen;
        Node node;
        int depth;
        const char *move;
        int ext;
        int SearchStats::*counter;  // counted for the move (0: nothing to count)
        int material;               // 0: the board's (a knight is 330)
    };
    const Case cases[] = {
        { "a check: one ply", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", FULL, 8, "a1a8", 4,
          &SearchStats::check, 0 },
        { "a quiet move: none", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", FULL, 8, "a1a7", 0, nullptr, 0 },
        { "a queen promotion: three quarters", "8/P7/8/7k/8/8/8/4K3 w - - 0 1", FULL, 8, "a7a8q",
          3, &SearchStats::prom, 0 },
        { "a knight promotion: nothing of its own", "8/P7/8/7k/8/8/8/4K3 w - - 0 1", FULL, 8,
          "a7a8n", 0, nullptr, 0 },
        { "a pawn to the seventh", "8/8/P7/7k/8/8/8/4K3 w - - 0 1", FULL, 8, "a6a7", 3,
          &SearchStats::pawn7, 0 },
        { "a black pawn to the second rank", "4k3/8/8/8/8/p7/8/7K b - - 0 1", FULL, 8, "a3a2", 3,
          &SearchStats::pawn7, 0 },
        { "a pawn to the sixth: none", "8/8/8/P6k/8/8/8/4K3 w - - 0 1", FULL, 8, "a5a6", 0,
          nullptr, 0 },
        // the knight's interposition is the only evasion
        { "a single reply", "8/8/8/4k3/8/7N/6PP/r6K w - - 0 1", FULL, 8, "h3g1", 3,
          &SearchStats::single, 0 },
        // two knight interpositions: no extension for either
        { "two evasions: none", "k7/8/8/8/8/3N4/6PP/r6K w - - 0 1", FULL, 8, "d3e1", 0, nullptr,
          0 },
        // the only evasion, Qxa1, checks the e5 king: 4 + 3
        { "check and single reply: capped at one ply", "Q7/8/8/4k3/8/8/6PP/r6K w - - 0 1", FULL,
          8, "a8a1", 4, &SearchStats::single, 0 },
        // a rook up, but passing would allow Qxh2 mate (the d6 bishop guards h2): every move
        // is extended, the capture searched first among them
        { "a mate threat", "6k1/5ppp/3b4/8/7q/8/5PPP/1R1Q1RK1 w - - 0 1", BELOW_EV, 16, "d1d6",
          3, &SearchStats::mthreat, 0 },
        { "the last piece taken, into a pawn ending: one ply", "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1",
          FULL, 8, "e1d2", 4, &SearchStats::simple, 0 },
        { "a pawn taken beside the last piece: none", "4k3/8/8/8/8/8/3p4/4K2N w - - 0 1", FULL,
          8, "e1d2", 0, nullptr, 0 },
        { "a piece taken while another is left: none", "4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", FULL,
          8, "e1d2", 0, nullptr, 0 },
        { "2729 left after the capture: one ply", "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", FULL, 8,
          "e1d2", 4, &SearchStats::simple, 2729 + 330 },
        { "2730 left after the capture: none", "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", FULL, 8,
          "e1d2", 0, nullptr, 2730 + 330 },
        { "the root: a check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", ROOT, 8, "a1a8", 4, nullptr, 0 },
        { "the root: a queen promotion earns nothing", "8/P7/8/7k/8/8/8/4K3 w - - 0 1", ROOT, 8,
          "a7a8q", 0, nullptr, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int ev = set_up_row(c.fen, c.material);
        if (c.node == ROOT) {
            idepth = 1;
            root_search(c.depth, -INF_SCORE, INF_SCORE);
        } else if (c.node == BELOW_EV) {
            search(c.depth, ev - 301, ev - 300, 1);
        } else {
            search(c.depth, -INF_SCORE, INF_SCORE, 1);
        }
        ASSERT_EQ(ply, 0);
        if (c.counter) {
            EXPECT_GT(search_stats.*c.counter, 0);
        }
        int move = parse_move(c.move);
        ASSERT_NE(move, 0);
        make_move(move);
        const HashSlot e = read_slot(tt[board.hash % static_cast<HashKey>(hash_entries)]);
        ASSERT_EQ(e.hkey, board.hash) << "the child was stored";
        EXPECT_EQ(e.depth, c.depth + c.ext - ONE_PLY);
        unmake_move(move);
    }
}

TEST_F(Searching, InternalDeepeningOnlyAtDeepPrincipalNodesWithoutATableMove) {
    const char *fen = "r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R w KQkq - 4 3";
    struct Case {
        const char *what;
        int alpha_above_ev, depth, window;
        bool table_move;
        int deepenings;
    };
    const Case cases[] = {
        { "depth 12, a wide window, no table move", -50, 12, 100, false, 1 },
        { "depth 11 is too shallow", -50, 11, 100, false, 0 },
        { "a null window", -50, 12, 1, false, 0 },
        { "a table move", -50, 12, 100, true, 0 },
        // two plies shallower is 8, too shallow to deepen once more; also when that search
        // fails low and is repeated with the window opened downwards
        { "depth 16 deepens at the node alone", -50, 16, 100, false, 1 },
        { "and so does its repetition after failing low", 500, 16, 100, false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(fen);
        int ev = evaluate();
        if (c.table_move) store_hash(ONE_PLY, 0, HASH_UPPER, parse_move("d2d4"));
        int alpha = ev + c.alpha_above_ev;
        search(c.depth, alpha, alpha + c.window, 1);
        EXPECT_EQ(search_stats.iid_cnt, c.deepenings);
    }
}

TEST_F(Searching, RepetitionEndsTheLine) {
    setup_position(START_FEN);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3" });
    init_search();
    pv_length[0] = 7;
    EXPECT_EQ(search(12, -100, 100, 1), 0);
    EXPECT_EQ(pv_length[0], 0) << "an empty line";
    EXPECT_EQ(nodes, 0u);
}

TEST_F(Searching, UpdatePvCopiesTheChildLineAndRemembersTheRootLength) {
    std::memset(pv, 0, sizeof pv);
    ply = 3;
    pv_length[4] = 4;  // the child's line is empty
    update_pv(111);
    EXPECT_EQ(pv[3][3], 111);
    EXPECT_EQ(pv_length[3], 4) << "a line of one move";

    ply = 2;
    update_pv(222);
    EXPECT_EQ(pv[2][2], 222);
    EXPECT_EQ(pv[2][3], 111);
    EXPECT_EQ(pv_length[2], 4);

    pv[0][1] = pv[0][2] = pv[0][3] = 999;  // stale moves of an older line
    root_pv_length = 4;
    ply = 0;
    pv_length[1] = 2;
    pv[1][1] = 333;
    update_pv(444);
    EXPECT_EQ(root_pv_length, 2);
    EXPECT_EQ(pv[0][0], 444);
    EXPECT_EQ(pv[0][1], 333);
    ply = 1;
    update_pv(555);  // deeper lines leave the root length alone
    EXPECT_EQ(root_pv_length, 2);
    ply = 0;
}

// When the shallower search of internal deepening fails low, it is run again with the full
// window below beta, so that some move raises alpha and heads the node's line: the move the
// node then tries first. Here White, a queen down, fails low against any window above 0;
// after the node itself fails low too, its line still starts with the deepening's move.
TEST_F(Searching, InternalDeepeningSearchesAgainAfterAFailLow) {
    prepare_node("q3k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    ASSERT_LT(evaluate(), -500);
    EXPECT_LE(search(3 * ONE_PLY, 0, 100, 1), 0);
    EXPECT_EQ(search_stats.iid_cnt, 1);
    const int line_start = pv[0][0];
    const std::vector<int> legal = root_legal_moves();
    EXPECT_NE(std::find(legal.begin(), legal.end(), line_start), legal.end())
        << "the line starts with a legal move: " << line_start;
}

TEST_F(Searching, InternalDeepeningKeepsTheNodesMoves) {
    // White is a queen up against a bare king. The table says that passing here fails (a bound for the passed
    // position), so this node's own null move fails and the node generates its moves. The
    // shallower search of internal iterative deepening then passes too, with a reply so
    // shallow that it goes to the quiescence search without asking the table: that pass cuts
    // off and returns before regenerating the list its subtree has overwritten.
    prepare_node("6k1/8/8/8/8/8/8/3Q2K1 w - - 0 1");
    int ev = evaluate();
    int alpha = ev - 300, beta = ev - 200;
    make_null_move();
    store_hash(8, -beta + 50, HASH_LOWER, 0);  // the passed position holds: the pass fails
    unmake_null_move();
    int v = search(16, alpha, beta, 1);
    EXPECT_GT(v, 500) << "a queen up is no stalemate";
    EXPECT_NE(pv_length[0], 0);
}

// A move read from the table only orders the moves: the search plays it only as the
// generated move equal to it, tested for legality like every other, so a slot's move that is
// not legal here (another thread's, a torn slot's by a coincidence) leads to no illegal line.
TEST_F(Searching, AMoveFromTheTableIsPlayedOnlyAsALegalOne) {
    const char *fen = "4r1k1/8/8/8/8/8/4B3/4K1N1 w - - 0 1";  // the bishop is pinned
    struct Case {
        const char *what;
        int move;
    };
    const Case cases[] = {
        { "a pinned piece's move", mv(E2, D3) },
        { "a move no piece can make", mv(E2, E8, CAPTURE) },
        { "onto its own piece", mv(E1, E2) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(fen);
        const HashKey root = board.hash;
        const std::vector<int> legal = root_legal_moves();
        store_hash(ONE_PLY, 0, HASH_LOWER, c.move);  // too shallow to decide: only its move
        search(4 * ONE_PLY, -INF_SCORE, INF_SCORE, 1);
        EXPECT_EQ(board.hash, root);
        EXPECT_TRUE(board_is_consistent());
        ASSERT_GT(pv_length[0], 0);
        EXPECT_NE(std::find(legal.begin(), legal.end(), pv[0][0]), legal.end())
            << lan_move(pv[0][0]);
    }
}

// Builds with asserts: what no caller passes is refused at the entry of the hot routines.
TEST(SearchDeathTest, EntryChecksRefuseWhatNoCallerPasses) {
    prepare_node(START_FEN);
    EXPECT_DEBUG_DEATH(search(2 * ONE_PLY, 10, 10, 1), "window_is_sound");
    EXPECT_DEBUG_DEATH(search(2 * ONE_PLY, -INF_SCORE - 1, 0, 1), "window_is_sound");
    EXPECT_DEBUG_DEATH(q_search(0, INF_SCORE + 1), "window_is_sound");
    EXPECT_DEBUG_DEATH(search(-3 * ONE_PLY, -1, 1, 1), "MIN_SEARCH_DEPTH");
    EXPECT_DEBUG_DEATH(store_hash(ONE_PLY, 0, 0, 0), "HASH_UPPER");
    EXPECT_DEBUG_DEATH(store_hash(ONE_PLY, INF_SCORE + 1, HASH_EXACT, 0), "INF_SCORE");
    EXPECT_DEBUG_DEATH(make_move(0), "on_board");
    EXPECT_DEBUG_DEATH(make_move(mv(E7, E5, PAWN_MOVE)), "on_board");  // not white's pawn
    ply = MAX_SEARCH_PLY + 2;
    EXPECT_DEBUG_DEATH(q_search(-1, 1), "ply_is_sound");
}

// ---- the fifty-move rule and lines completed from the table ------------------------------------

// A count of 100 plies without a capture or a pawn move draws, below the root, unless the
// move that reached it mates; the count is the position text's.
TEST_F(Searching, TheFiftyMoveCountDrawsUnlessTheMoveMates) {
    struct Case {
        const char *what, *fen;
        int low, high;  // the root's score lies in low .. high
    };
    const Case cases[] = {
        { "every move reaches the count", "8/8/8/4k3/8/8/3K4/7R w - - 99 150", 0, 0 },
        { "a rook up, with the count at 0", "8/8/8/4k3/8/8/3K4/7R w - - 0 150", 300, 2000 },
        { "the mate that reaches the count", "7k/8/6K1/8/8/8/8/R7 w - - 99 150", INF_SCORE - 1,
          INF_SCORE - 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        prepare_node(c.fen);
        idepth = 1;  // no report
        const int v = root_search(4 * ONE_PLY, -INF_SCORE, INF_SCORE);
        EXPECT_GE(v, c.low);
        EXPECT_LE(v, c.high);
    }
    // below the root the count ends the node before it is counted, with an empty line
    reset_engine();
    prepare_node("8/8/8/4k3/8/8/3K4/7R b - - 100 150", 1);
    pv_length[1] = 5;
    EXPECT_EQ(search(8 * ONE_PLY, -100, 100, 1), 0);
    EXPECT_EQ(pv_length[1], 1);
    EXPECT_EQ(nodes, 0u);
}

namespace {

// Stores into the table, for each position along line from the position on the board, the
// line's next move; then sets fen up again.
void store_along(const char *fen, const std::vector<int> &line) {
    setup_position(fen);
    for (size_t i = 0; i + 1 < line.size(); i++) {
        ply = 0;
        make_move(line[i]);
        store_hash(ONE_PLY, 0, HASH_EXACT, line[i + 1]);
    }
    setup_position(fen);
}

}  // namespace

// A line runs on with the table's moves, each legal, until the table has none, a move is not
// legal, a position repeats or the count reaches 100, or the line is as long as asked; the
// board, the per-ply records and the history stay as they were, so the tree cannot change.
TEST_F(Searching, CompleteLineFollowsTheTableAndChangesNothing) {
    const char *pinned = "4r1k1/8/8/8/8/8/4B3/4K1N1 w - - 0 1";
    const char *counted = "8/8/8/4k3/8/8/3K4/7R w - - 98 150";
    const int e4 = mv(E2, E4, PAWN_MOVE), e5 = mv(E7, E5, PAWN_MOVE), nf3 = mv(G1, F3),
              nc6 = mv(B8, C6), nf6 = mv(G8, F6), ng1 = mv(F3, G1), ng8 = mv(F6, G8);
    struct Case {
        const char *what, *fen;
        std::vector<int> table;  // the moves stored along the line, from the root
        int given, max_length;   // the line's own moves (the first of table), the length asked
        size_t expected;         // moves of table the completed line holds
    };
    const Case cases[] = {
        { "to the end of the table's moves", START_FEN, { e4, e5, nf3, nc6 }, 1, 10, 4 },
        { "as long as asked", START_FEN, { e4, e5, nf3, nc6 }, 1, 3, 3 },
        { "a line at its length stays", START_FEN, { e4, e5, nf3, nc6 }, 2, 2, 2 },
        { "a move no piece can make", START_FEN, { e4, e5, nf3, mv(A8, A1, CAPTURE) }, 1, 10, 3 },
        { "a pinned piece's move", pinned, { nf3, mv(G8, H8), mv(E2, D3) }, 1, 10, 2 },
        { "up to the repeating move", START_FEN, { nf3, nf6, ng1, ng8, nf3, nf6 }, 1, 10, 5 },
        { "up to the count of 100", counted, { mv(D2, C2), mv(E5, E4), mv(C2, D2) }, 1, 10, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_engine();
        store_along(c.fen, c.table);
        const HashKey key = board.hash;
        const std::vector<int> order = root_legal_moves();
        setup_position(c.fen);
        Knowledge know[MAX_PLY];
        for (int p = 0; p < MAX_PLY; p++) know[p] = know_stack[p];
        MoveHist hist[16];
        for (int g = 0; g < 16; g++) hist[g] = move_hist[g];

        int line[MAX_PLY] = {};
        for (int j = 0; j < c.given; j++) line[j] = c.table[static_cast<size_t>(j)];
        const int n = complete_line(line, c.given, c.max_length);
        ASSERT_EQ(n, static_cast<int>(c.expected));
        for (int j = 0; j < n; j++) EXPECT_EQ(line[j], c.table[static_cast<size_t>(j)]) << j;

        EXPECT_EQ(ply, 0);
        EXPECT_EQ(board.hash, key);
        EXPECT_EQ(board.gameply, 0);
        EXPECT_TRUE(board_is_consistent());
        EXPECT_EQ(root_legal_moves(), order) << "the generation order is the same";
        for (int p = 0; p < MAX_PLY; p++) {
            EXPECT_EQ(know_stack[p].ms, know[p].ms) << p;
            EXPECT_EQ(know_stack[p].material, know[p].material) << p;
            EXPECT_EQ(know_stack[p].undo.hash, know[p].undo.hash) << p;
        }
        for (int g = 0; g < 16; g++) EXPECT_EQ(move_hist[g].hash_key, hist[g].hash_key) << g;
    }
}
