// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering on hand-built lists: the score bands, the hand-out order, killers and the
// mate killer, the history score and its cap, and the quiescence scorer.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fixtures.h"

namespace {

// White: Kg1 Qd1 Bh5 Pe4; black: Kg8 Nf7 Qd5 Pa4 (the a-pawn undefended).
const char *const BANDS_FEN = "6k1/5n2/8/3q3B/p3P3/8/8/3Q2K1 w - - 0 1";
// The same with a black pawn on b5 guarding a4.
const char *const GUARDED_FEN = "6k1/5n2/8/1p1q3B/p3P3/8/8/3Q2K1 w - - 0 1";

constexpr int PxQ = mv(E4, D5, CAPTURE | PAWN_MOVE);
constexpr int QxQ = mv(D1, D5, CAPTURE);
constexpr int BxN = mv(H5, F7, CAPTURE);
constexpr int QxP = mv(D1, A4, CAPTURE);
constexpr int Q_D2 = mv(D1, D2), Q_D3 = mv(D1, D3), Q_E2 = mv(D1, E2), Q_C2 = mv(D1, C2);
constexpr int K_H1 = mv(G1, H1), K_F1 = mv(G1, F1);

// Writes the moves as the list of ply 0, from the bottom of the stack.
void set_list(std::initializer_list<int> moves) {
    ply = 0;
    Move *m = &move_stack[0];
    know_stack[0].ms = m;
    for (int x : moves) *m++ = Move{ x, -7 };
    know_stack[1].ms = m;
}

int score_of(int move) {
    for (Move *m = know_stack[0].ms; m < know_stack[1].ms; m++)
        if (m->move == move) return m->score;
    ADD_FAILURE() << "move not in the list";
    return 0;
}

std::vector<int> hand_out() {
    std::vector<int> out;
    for (int m = next_move(); m; m = next_move()) out.push_back(m);
    return out;
}

class Ordering : public testing::Test {};

}  // namespace

TEST_F(Ordering, ScoreBandsWithoutExchangeQuestions) {
    setup_position(BANDS_FEN);
    know_stack[0].mate_killer = K_H1;
    know_stack[0].killer1 = Q_D3;
    know_stack[0].killer2 = BxN;  // a capture equal to a killer is scored as a capture
    history[WHITE][D1][C2] = 8;
    maxhist = 8;
    set_list({ PxQ, QxQ, BxN, Q_D2, Q_D3, Q_E2, K_H1, Q_C2, K_F1 });
    order_moves(Q_D2);
    struct Row {
        const char *what;
        int move, score;
    };
    const Row rows[] = {
        { "pawn takes queen", PxQ, 800950 },
        { "queen takes queen", QxQ, 751050 },
        { "bishop takes knight", BxN, 750330 },
        { "suggested move", Q_D2, 1000000 },
        { "killer1", Q_D3, 500000 },
        { "history 0", Q_E2, 0 },
        { "mate killer", K_H1, 900000 },
        { "history 8 of maxhist 8", Q_C2, 8 * 256 / 9 },
        { "no history", K_F1, 0 },
    };
    for (const Row &r : rows) EXPECT_EQ(score_of(r.move), r.score) << r.what;
    EXPECT_EQ(know_stack[0].ml_last, know_stack[1].ms - 1);
    EXPECT_EQ(hand_out(), (std::vector<int>{ Q_D2, K_H1, PxQ, QxQ, BxN, Q_D3, Q_C2, K_F1, Q_E2 }));

    set_list({ PxQ, BxN });
    order_moves(PxQ);
    EXPECT_EQ(score_of(PxQ), 1000000) << "a suggested capture";
}

TEST_F(Ordering, CapturesOfACheaperPieceAskTheExchange) {
    struct Case {
        const char *what, *fen;
        int move, score, q_score;
    };
    const Case cases[] = {
        { "queen takes an undefended pawn", BANDS_FEN, QxP, 599050, 99050 },
        { "queen takes a guarded pawn", GUARDED_FEN, QxP, 549050, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setup_position(c.fen);
        evaluate();  // the exchange evaluator reads this ply's attack maps
        set_list({ c.move, PxQ });
        order_moves(0);
        EXPECT_EQ(score_of(c.move), c.score);
        order_q();
        EXPECT_EQ(score_of(c.move), c.q_score);
        EXPECT_EQ(score_of(PxQ), 100950);
        std::vector<int> expect{ PxQ };
        if (c.q_score >= 0) expect.push_back(c.move);
        EXPECT_EQ(hand_out(), expect) << "a losing capture is never handed out";
    }
}

TEST_F(Ordering, EnPassantHasNoVictimValue) {
    // white e5, black d7-d5 just played: the victim square d6 is empty
    setup_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    evaluate();
    const int ep = mv(E5, D6, CAPTURE | EN_PASSANT | PAWN_MOVE);
    set_list({ ep });
    order_moves(0);
    int s = score_of(ep);
    EXPECT_TRUE(s == 550000 - 100 || s == 600000 - 100) << s;
    EXPECT_EQ(s, quicksee(ep) > 0 ? 600000 - 100 : 550000 - 100);
}

TEST_F(Ordering, QuiescenceScoresAndPromotions) {
    setup_position("6k1/1P3n2/8/3q3B/4P3/8/8/6K1 w - - 0 1");
    evaluate();
    const int promo = mv(B7, B8, PROMO_QUEEN | PAWN_MOVE);
    set_list({ BxN, promo, PxQ });
    order_q();
    EXPECT_EQ(score_of(PxQ), 100950);
    EXPECT_EQ(score_of(BxN), 100000);
    EXPECT_EQ(score_of(promo), 0) << "a promotion without capture is still searched";
    EXPECT_EQ(hand_out(), (std::vector<int>{ PxQ, BxN, promo }));

    // the black rook guards a8: the exchange evaluator calls the push losing, yet a move that
    // captures nothing is never shut out
    setup_position("1r5k/P7/8/8/8/8/8/K5R1 w - - 0 1");
    evaluate();
    const int attacked_promo = mv(A7, A8, PROMO_QUEEN | PAWN_MOVE);
    ASSERT_LT(quicksee(attacked_promo), 0);
    set_list({ attacked_promo });
    order_q();
    EXPECT_EQ(score_of(attacked_promo), 0);
    EXPECT_EQ(hand_out(), (std::vector<int>{ attacked_promo }));
}

TEST_F(Ordering, EqualScoresComeOutFromTheEnd) {
    set_list({});
    order_moves(0);
    EXPECT_EQ(next_move(), 0) << "an empty list";

    set_list({ Q_D2, Q_D3, Q_E2, Q_C2 });  // A, B, C, D, all history 0
    order_moves(0);
    EXPECT_EQ(hand_out(), (std::vector<int>{ Q_D2, Q_C2, Q_E2, Q_D3 }));
    EXPECT_EQ(next_move(), 0) << "an exhausted list stays exhausted";

    // entries scored -1 (shut out or already picked) never come out
    set_list({ Q_D2, Q_D3, Q_E2 });
    order_moves(0);
    know_stack[0].ms[1].score = -1;
    EXPECT_EQ(hand_out(), (std::vector<int>{ Q_D2, Q_E2 }));
}

// The picker against a plain scan of the list for the first best entry, which then changes
// places with the last, over lists whose ties send the picks back and forth: a pick must not
// trust what an earlier scan read of the list once the entries have moved.
TEST_F(Ordering, PicksFollowThePlainScanThroughTies) {
    setup_position(BANDS_FEN);
    know_stack[0].mate_killer = know_stack[0].killer1 = know_stack[0].killer2 = 0;
    maxhist = 255;  // a quiet move's score is then its history counter
    const int to[] = { A2, B2, C2, D2, E2, F2, G2, H2 };
    const std::vector<int> cases[] = {
        { 5, 9, 9, 7, 9, 5 }, { 0, 0, 0, 0, 0 },       { 3, 1, 3, 2, 3, 1, 2 },
        { 1, 2, 3, 4, 5, 6 }, { 6, 5, 4, 3, 2, 1, 0 }, { 2, 7, 2, 7, 2, 7, 2, 7 },
        { 4 },                { 8, 8, 1, 8, 1, 8, 1 },
    };
    for (const std::vector<int> &scores : cases) {
        std::vector<Move> plain;
        for (size_t i = 0; i < scores.size(); i++) {
            history[WHITE][D1][to[i]] = scores[i];
            plain.push_back(Move{ mv(D1, to[i]), scores[i] });
        }
        std::vector<int> expected;
        for (int last = static_cast<int>(plain.size()) - 1; last >= 0; last--) {
            int best = 0;
            for (int i = 1; i <= last; i++)
                if (plain[i].score > plain[best].score) best = i;
            expected.push_back(plain[best].move);
            plain[best] = plain[last];
        }
        Move *m = know_stack[0].ms;
        for (size_t i = 0; i < scores.size(); i++) *m++ = Move{ mv(D1, to[i]), -7 };
        know_stack[1].ms = m;
        order_moves(0);
        EXPECT_EQ(hand_out(), expected) << testing::PrintToString(scores);
        for (int t : to) history[WHITE][D1][t] = 0;
    }
}

TEST_F(Ordering, CutOffsTeachKillersAndHistory) {
    setup_position(BANDS_FEN);
    update_ordering(Q_D3, 8, 50);
    EXPECT_EQ(history[WHITE][D1][D3], 8);
    EXPECT_EQ(maxhist, 8u);
    EXPECT_EQ(know_stack[0].killer1, Q_D3);
    update_ordering(Q_D3, 8, 50);
    EXPECT_EQ(know_stack[0].killer1, Q_D3) << "the same move fills both slots";
    EXPECT_EQ(know_stack[0].killer2, Q_D3);
    EXPECT_EQ(history[WHITE][D1][D3], 16);

    update_ordering(Q_E2, 4, 32667);
    EXPECT_EQ(know_stack[0].killer1, Q_E2) << "32667 is no mate";
    EXPECT_EQ(know_stack[0].killer2, Q_D3);
    update_ordering(K_H1, 4, 32668);
    EXPECT_EQ(know_stack[0].mate_killer, K_H1);
    EXPECT_EQ(know_stack[0].killer1, Q_E2) << "a mate killer leaves the killers alone";

    update_ordering(PxQ, 12, 100);
    EXPECT_EQ(know_stack[0].killer1, Q_E2) << "captures teach nothing";
    EXPECT_EQ(history[WHITE][E4][D5], 0);
    EXPECT_EQ(maxhist, 16u);
}

TEST_F(Ordering, HistoryScoreAfterOneCutOff) {
    setup_position(BANDS_FEN);
    update_ordering(Q_C2, 8, 50);
    set_list({ Q_C2, Q_D2 });
    know_stack[0].killer1 = know_stack[0].killer2 = 0;
    order_moves(0);
    EXPECT_EQ(score_of(Q_C2), 227);
    EXPECT_EQ(score_of(Q_D2), 0);
}

TEST_F(Ordering, HistoryCounterSaturatesBeforeItsProductWraps) {
    setup_position(BANDS_FEN);
    history[WHITE][D1][C2] = 0xFFFFF0;
    maxhist = 0xFFFFF0;
    history[WHITE][D1][D2] = 0x800000;
    update_ordering(Q_C2, 400, 0);  // would pass 2^24 and make the 32-bit product wrap
    EXPECT_EQ(history[WHITE][D1][C2], 0xFFFFFF);
    EXPECT_EQ(maxhist, 0xFFFFFFu);
    know_stack[0].killer1 = know_stack[0].killer2 = 0;
    set_list({ Q_D2, Q_C2 });
    order_moves(0);
    EXPECT_EQ(score_of(Q_C2), 255);
    EXPECT_EQ(score_of(Q_D2), 128);
    EXPECT_EQ(next_move(), Q_C2) << "the busiest move still comes first";
}
