// io.cpp -- the line reader, the non-blocking input test, and the console printouts of the
// board and the piece lists (the search reports live here too).
//
// Standard input is read through one buffer of the engine's own rather than stdio's, so
// that is_input sees lines the reader has already pulled in but not yet handed out.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "quenox.h"

static char in_buf[INPUT_SIZE];  // bytes read from the descriptor, not yet handed out
static int in_pos, in_len;

// Next input byte; end of input (or a read error) ends the process with status 1.
static int next_byte(int fd) {
    if (in_pos == in_len) {
        ssize_t n;
        do n = read(fd, in_buf, sizeof in_buf);
        while (n < 0 && errno == EINTR);
        if (n <= 0) std::exit(1);
        in_pos = 0;
        in_len = static_cast<int>(n);
    }
    return static_cast<unsigned char>(in_buf[in_pos++]);
}

// Reads one line into s (at most size - 1 characters kept, the tail of a longer line read
// and dropped), without its newline; a carriage return is kept like any other character.
int readline(char *s, int size, FILE *fp) {
    int fd = fileno(fp);
    int count = 0;
    for (;;) {
        int c = next_byte(fd);
        if (c == '\n') break;
        if (count < size - 1) s[count++] = static_cast<char>(c);
    }
    s[count] = '\0';
    return count;
}

// Non-zero when a byte is waiting, in the reader's buffer or on the descriptor, and also
// when the input has been closed or fails, so that the next read meets the end of input.
int is_input() {
    if (in_pos < in_len) return 1;
    struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
    int r;
    do r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) return 1;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

int show_board() {
    std::printf("The Board ...\n");
    for (int rank = 7; rank >= 0; rank--) {
        std::printf("\n");
        for (int file = 0; file < 8; file++) {
            int c = board.square[rank * 16 + file];
            if (c == EMPTY) std::printf("  . ");
            else std::printf("%3c ", piece_symbol[c & 15]);
        }
    }
    std::printf("\n");
    std::printf("Castle: %x\n", board.castle);
    std::printf("fifty: %x\n", static_cast<unsigned>(board.fifty));
    std::printf("enpassant: %x\n", static_cast<unsigned>(board.enpassant));
    std::printf("side: %d\n", board.side);
    std::printf("total ply: %d\n", board.gameply);
    std::printf("hash key: %08x%08x \n", static_cast<unsigned>(board.hash >> 32),
                static_cast<unsigned>(board.hash & 0xFFFFFFFFu));
    std::printf("\n\n");
    return 0;
}

// The raw node array, top row first: node i of piece_list is plist[i - 64], so the top row
// holds the list heads.
int show_lists() {
    std::printf("Next List ...\n");
    for (int row = 15; row >= 0; row--) {
        std::printf("\n");
        for (int k = 0; k < 16; k++) std::printf("%3x ", board.piece_list[row * 16 + k].n);
    }
    std::printf("\n");
    std::printf("Prev List ...\n");
    for (int row = 15; row >= 0; row--) {
        std::printf("\n");
        for (int k = 0; k < 16; k++) std::printf("%3x ", board.piece_list[row * 16 + k].p);
    }
    std::printf("\n");
    return 0;
}
