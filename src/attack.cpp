// attack.cpp -- attack and check detection on the current board, and the hanging-material
// measure of the evaluation.
//
// Writes check_tab (find_checks); everything else only reads.

#include "quenox.h"

// ---- attack and check detection ----------------------------------------------------------



// ---- hanging material --------------------------------------------------------------------

// What side has en prise, in centipawns: for each of its pieces but the king, the most the
// other colour wins by starting an exchange on that piece's square, as quicksee_tab gives
// it from the two attack bytes there. Each piece is judged alone, so threats that cannot all
// be carried out in one move are all counted. Reads the attack maps of the latest
// evaluation, which must describe the current position.
int hung_value(int side) {
    const int x = side ^ 1;
    int sum = 0;
    for (int type = QUEEN; type >= PAWN; type--) {
        for (int s = board.plist[LIST_HEAD | make_code(side, type)].n; s < LIST_END;
             s = board.plist[s].n)
            sum += quicksee_tab[type - 1][attack_tab[x][s] * 256 + attack_tab[side][s]];
    }
    return sum * 100;
}
