// The quiescence and alpha-beta searches: stand pat, mates and stalemates by ply, the
// static cut, futility, the null move's conditions and reductions, the mate threat, the
// extension cap, repetitions, the principal variation, and the list that internal
// iterative deepening must leave intact.
#include <cstring>

#include "search_helpers.h"

namespace {

class Searching : public testing::Test {
protected:
    void SetUp() override { fresh_search_state(); }
    void TearDown() override {
        stop_search = 0;
        depth_bound = 0;
        ply = 0;
    }
};

int king_in_check() { return in_check(board.side); }

// The slot of the position reached by passing: the key differs by the side-to-move key only.
const HashEntry &null_child_slot() {
    HashKey key = board.hash ^ zobrist_side[0];
    return tt[key % static_cast<HashKey>(hash_entries)];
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
        fresh_search_state();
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

TEST_F(Searching, FutilityPrunesQuietMovesBelowAlphaByTheMargin) {
    // white has only quiet moves and none gives check; material above 2729, depth 6: margin 150
    const char *fen = "r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R w KQkq - 4 3";
    prepare_node(fen);
    int ev = evaluate();
    EXPECT_EQ(search(6, ev + 151, ev + 152, 1), -INF_SCORE) << "every move pruned";
    EXPECT_EQ(nodes, 1u);

    fresh_search_state();
    prepare_node(fen);
    int v = search(6, ev + 150, ev + 151, 1);
    EXPECT_GT(v, -INF_SCORE) << "alpha - 150 is not above the static score: searched";
    EXPECT_GT(nodes, 1u);
}

TEST_F(Searching, NullMoveConditions) {
    struct Case {
        const char *what, *fen;
        int do_null, beta_below_ev;
        bool upper_bound_below_beta, tried;
    };
    const char *ahead = "rnb1k3/8/8/8/8/8/1QQQ4/4K3 w - - 0 1";  // black can take nothing
    const Case cases[] = {
        { "far ahead", ahead, 1, 500, false, true },
        { "the reply to a null move", ahead, 0, 500, false, false },
        { "static score below beta", ahead, 1, -1, false, false },
        { "an upper bound below beta in the table", ahead, 1, 500, true, false },
        { "in check", "4k3/8/8/8/8/8/4r3/QQQ1K3 w - - 0 1", 1, 500, false, false },
        { "king and pawns only", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 1, 500, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_search_state();
        prepare_node(c.fen);
        int ev = evaluate();
        int beta = ev - c.beta_below_ev;
        if (c.upper_bound_below_beta) store_hash(4, beta - 10, HASH_UPPER, 0);  // too shallow to cut
        // the newest history entry above the node shows what was played last from it: a pass
        // that cut off leaves its 0 there, a searched move its own word
        move_hist[board.gameply + 1].move = -1;
        search(8, beta - 1, beta, c.do_null);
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
        fresh_search_state();
        prepare_node(c.fen);
        int ev = evaluate();
        int beta = ev - 500;
        EXPECT_GE(search(20, beta - 1, beta, 1), beta);
        const HashEntry &e = null_child_slot();
        EXPECT_EQ(e.hkey, board.hash ^ zobrist_side[0]) << "the passed position was stored";
        EXPECT_EQ(e.depth, c.child_depth);
    }
}

TEST_F(Searching, MateThreatExtendsEveryMove) {
    // white is a rook up, but passing would allow Qxh2 mate (the d6 bishop guards h2)
    const char *fen = "6k1/5ppp/3b4/8/7q/8/5PPP/1R1Q1RK1 w - - 0 1";
    prepare_node(fen);
    int ev = evaluate();
    search(16, ev - 301, ev - 300, 1);
    EXPECT_GT(search_stats.mthreat, 0);
}

TEST_F(Searching, ExtensionsAreCappedAtOnePly) {
    // white in check from a1 has one evasion, Qxa1, which checks the e5 king: 4 + 3, capped
    prepare_node("Q7/8/8/4k3/8/8/6PP/r6K w - - 0 1");
    ASSERT_TRUE(king_in_check());
    search(8, -INF_SCORE, INF_SCORE, 1);
    EXPECT_EQ(know_stack[1].extend, 4);
    EXPECT_GE(search_stats.single, 1);
    EXPECT_GE(search_stats.check, 1);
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
