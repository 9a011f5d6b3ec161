/* Converters on many threads at once give what one thread gives: the
   library keeps nothing of a conversion outside its converter. Built once
   with ThreadSanitizer in CI. */
#include <kodaris.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* THREADS is both the number of threads and the row count of the arrays below, and k runs to it
   over MATRICES, so it must equal the eight names there. */
enum { THREADS = 8, ROUNDS = 6, TEXT_LENGTH = 50000 };

static const char* const MATRICES[] = {"cl", "lu", "ua", "cd", "l", "dw", "cu", "iu"};

/* The main thread fills row k of these arrays before it starts thread k, and thread k only reads
   that row, so no lock is needed. */
static unsigned char texts[THREADS][TEXT_LENGTH];
static void* expected[THREADS];
static size_t expected_length[THREADS];

typedef struct {
    unsigned char* bytes;
    size_t length;
} gathered;

/* The sink for streamed output: 0 means the piece was taken, 1 that memory ran out. On failure the
   old block stays in g->bytes, and the caller still frees it. */
static int gather(void* context, const void* bytes, size_t len) {
    gathered* g = context;
    unsigned char* grown = realloc(g->bytes, g->length + len);
    if (!grown) return 1;
    g->bytes = grown;
    memcpy(g->bytes + g->length, bytes, len);
    g->length += len;
    return 0;
}

/* Gives NULL when every round agrees. Otherwise it gives a string literal, which stays valid after
   the thread has ended. */
static void* convert_again(void* argument) {
    const size_t k = (size_t)(uintptr_t)argument;
    for (int round = 0; round < ROUNDS; ++round) {
        void* out;
        size_t out_len;
        int status = kodaris_convert(MATRICES[k], 0, texts[k], TEXT_LENGTH, &out, &out_len, NULL);
        /* A replaced character still counts as success. The length is compared first, so memcmp
           cannot read past the expected block. */
        if ((status != KODARIS_OK && status != KODARIS_REPLACED) || out_len != expected_length[k] ||
            memcmp(out, expected[k], out_len) != 0)
            return "one call differs";
        kodaris_free(out);
        kodaris_converter* conv;
        gathered g = {NULL, 0};
        if (kodaris_open(&conv, MATRICES[k], 0) != KODARIS_OK) return "open failed";
        /* Pieces grow by a byte each round, so the cuts fall elsewhere in the text. In round 3
           there are 49 pieces of 1003 bytes and a last one of 853. */
        for (size_t at = 0; at < TEXT_LENGTH; at += 1000 + (size_t)round)
            kodaris_write(conv, texts[k] + at, TEXT_LENGTH - at < 1000u + round ? TEXT_LENGTH - at : 1000u + round,
                          gather, &g);
        status = kodaris_finish(conv, gather, &g, NULL);
        kodaris_close(conv);
        const int same = g.length == expected_length[k] && memcmp(g.bytes, expected[k], g.length) == 0;
        free(g.bytes);
        if (!same) return "streamed differs";
        char letter;
        /* The letter is not compared; the call is here so that detection also runs on several
           threads at once. */
        kodaris_detect(texts[k], TEXT_LENGTH, &letter);
    }
    return NULL;
}

int main(void) {
    static const char ALPHABET[] =
        "Pi{i ~a}b@c.hr\\ $off$ $on$ \x9f\xe7\x86\xa7\xd0\x81\x84\xc4\x8d\xc5\xa1\xe2\x82\xac";
    /* The seed is fixed, so each run sees the same texts. It carries on from row to row, so the
       rows are not copies of each other. */
    uint32_t seed = 7;
    for (size_t k = 0; k < THREADS; ++k) {
        for (size_t i = 0; i < TEXT_LENGTH; ++i) {
            seed = seed * 1103515245u + 12345u;
            /* The low bits of such a generator repeat after few steps, hence the shift. The minus
               one keeps the closing zero byte out of the choice. */
            texts[k][i] = (unsigned char)ALPHABET[(seed >> 8) % (sizeof ALPHABET - 1)];
        }
        const int status =
            kodaris_convert(MATRICES[k], 0, texts[k], TEXT_LENGTH, &expected[k], &expected_length[k], NULL);
        if (status != KODARIS_OK && status != KODARIS_REPLACED) {
            fprintf(stderr, "%s: status %d\n", MATRICES[k], status);
            return 1;
        }
    }
    pthread_t threads[THREADS];
    for (size_t k = 0; k < THREADS; ++k) pthread_create(&threads[k], NULL, convert_again, (void*)(uintptr_t)k);
    int failures = 0;
    for (size_t k = 0; k < THREADS; ++k) {
        void* failure;
        /* Joined before the free below, because thread k compares against expected[k] until it
           ends. */
        pthread_join(threads[k], &failure);
        if (failure) {
            fprintf(stderr, "%s: %s\n", MATRICES[k], (const char*)failure);
            ++failures;
        }
        kodaris_free(expected[k]);
    }
    return failures ? 1 : 0;
}
