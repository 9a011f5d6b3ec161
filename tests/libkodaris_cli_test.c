/* The C interface against the kodaris program: one call gives the program's
   two-name output and exit code on the same bytes, for a table of matrices
   and flags; streaming in random pieces gives the same as one call;
   detection tells what --detect tells; every status. Written in C, as the
   library's users write. Run as: libkodaris_cli_test PATH-TO-KODARIS */
#define _XOPEN_SOURCE 700
#include <kodaris.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* Absolute path, set once in main by realpath: run_program changes into the test directory before
   it starts the program, so a relative path would no longer lead there. */
static const char* program;
/* An array and not a pointer to a literal, because mkdtemp writes the real name over the X's in
   place. The paths built below start from it, so main fills it before the first test. */
static char directory[] = "/tmp/libkodaris-test-XXXXXX";
/* Raised by CHECK alone. Failed set-up does not count here: it ends the run with exit code 2. */
static int failures;

/* A failed check is counted and the run goes on, so one run shows every mismatch. The condition is
   evaluated once, which lets it hold calls with side effects; the message arguments are evaluated
   only on a failure. A format string must follow the condition. */
#define CHECK(condition, ...)                                                       \
    do {                                                                            \
        if (!(condition)) {                                                         \
            ++failures;                                                             \
            fprintf(stderr, "%s:%d: failed: %s: ", __FILE__, __LINE__, #condition); \
            fprintf(stderr, __VA_ARGS__);                                           \
            fputc('\n', stderr);                                                    \
        }                                                                           \
    } while (0)

/* Owned bytes from malloc, freed by whoever received the text. There is no closing NUL, so length
   is the only bound. NULL bytes mean that no file was there, which differs from an empty text. */
typedef struct {
    unsigned char* bytes;
    size_t length;
} text;

/* A fixed start makes each run draw the same texts and piece sizes, so a failure can be repeated.
   One more draw anywhere shifts all the data drawn after it. */
static uint32_t seed = 12345;
/* A linear congruential generator modulo 2^32. Its low bits repeat after short periods (the lowest
   just alternates), so the low eight are dropped and the result lies in 0 to 16777215. */
static uint32_t next_random(void) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

/* Text that every rule has something to do in: CROSCII letters beside words,
   punctuation, paths and addresses; the letters of every 8-bit standard and
   box drawing; UTF-8 letters and other characters, cut sequences; markers. */
static text random_text(size_t length) {
    /* Lengths are taken with strlen, so a piece cannot hold a zero byte. Adding or removing a
       piece changes the modulus below and with it every random text. */
    static const char* const pieces[] = {"Pi{i ",
                                         "~a",
                                         "{ko}",
                                         "a@b.hr ",
                                         "C:\\DOS\\",
                                         "x^2 ",
                                         "[ESC]",
                                         "\x1b[0m",
                                         "`",
                                         "|",
                                         "\\",
                                         "$off$",
                                         "$on$",
                                         " ",
                                         "\r\n",
                                         "\x9f\xe7\x86",
                                         "\xa7\xd0\xd1",
                                         "\xac\xe6\x8f\xa6",
                                         "\xc9\xd1\xcd",
                                         "\x81\x84\x82\x94",
                                         "\x9a\x8e\x90\x99",
                                         "\xe8\x9a\xe6\x9e\xf0",
                                         "\xc8\x8a\xc6\x8e\xd0",
                                         "\xb9\xbe\xa9\xae",
                                         "\xc4\x8d",
                                         "\xc5\xa1",
                                         "\xc4\x91",
                                         "\xc4\x90",
                                         "\xc5\xbd",
                                         "\xe2\x82\xac",
                                         "\xe2\x82",
                                         "\xef\xbb\xbf",
                                         "\xc3\xa9",
                                         "\xf0\x9f\x98\x80",
                                         "\xff",
                                         "DJ",
                                         "Dj",
                                         "rije",
                                         "abc",
                                         ".txt",
                                         "\\\\",
                                         "}{",
                                         "@@"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    /* The loop stops at length exactly, so the spare bytes stay unwritten; they keep the request
       above zero even for length 0. */
    text t = {malloc(length + 8), 0};
    while (t.length < length) {
        const char* piece = pieces[next_random() % count];
        size_t n = strlen(piece);
        /* The last piece is cut to reach the exact length: with 16382 of 16384 bytes filled, a
           four-byte piece gives only its first two. A text may therefore end inside a UTF-8
           sequence. */
        if (t.length + n > length) n = length - t.length;
        memcpy(t.bytes + t.length, piece, n);
        t.length += n;
    }
    return t;
}

/* Copies a C string without its NUL. The extra byte in the request means that "" too asks for
   memory, so an empty text is not mistaken for a missing one. */
static text text_of(const char* s) {
    text t = {malloc(strlen(s) + 1), strlen(s)};
    memcpy(t.bytes, s, t.length);
    return t;
}

/* Replaces whatever the file held. The result of fclose counts as well, since buffered bytes may
   fail to reach the disk only then. Any failure ends the run with 2, as comparisons on a
   half-written input would mean nothing. */
static void write_file(const char* path, const void* bytes, size_t length) {
    FILE* f = fopen(path, "wb");
    if (!f || fwrite(bytes, 1, length, f) != length || fclose(f) != 0) {
        perror(path);
        exit(2);
    }
}

/* The file's bytes, or a NULL text when there is none. */
static text read_file(const char* path) {
    text t = {NULL, 0};
    FILE* f = fopen(path, "rb");
    if (!f) return t;
    size_t capacity = 4096;
    /* Allocated as soon as the file opens, so an empty file gives non-NULL bytes with length 0,
       and callers can tell it from no file. */
    t.bytes = malloc(capacity);
    size_t n;
    while ((n = fread(t.bytes + t.length, 1, capacity - t.length, f)) > 0) {
        t.length += n;
        /* Growing as soon as the buffer is full (4096, 8192, ...) keeps room for the next fread. A
           request for zero bytes would return 0 and look like the end of the file. */
        if (t.length == capacity) t.bytes = realloc(t.bytes, capacity *= 2);
    }
    fclose(f);
    return t;
}

/* Pairs each library flag with the program's option for it. A flag used in compare_with_program
   needs its row here, or the library would get it and the program would not. */
static const struct {
    unsigned flag;
    const char* option;
} OPTIONS[] = {{KODARIS_NO_CONTEXT, "/GLUP"},      {KODARIS_WAIT_FOR_ON, "/PRICEK"}, {KODARIS_KEEP_MARKERS, "/OSTAVI"},
               {KODARIS_BLANK_MARKERS, "/RAZMAK"}, {KODARIS_NO_MARKERS, "/NEMOJ"},   {KODARIS_BBS, "/BBS"}};

/* Runs the program with the words; its exit code. The user tables are
   found in the test's configuration directory. */
static int run_program(const char* words) {
    char command[1024];
    snprintf(command, sizeof command, "cd '%s' && XDG_CONFIG_HOME='%s' '%s' --batch %s >/dev/null 2>&1 </dev/null",
             directory, directory, program, words);
    const int status = system(command);
    /* system gives a wait status, not an exit code. -1 stands for a shell that did not exit
       normally and equals none of the statuses expected here. */
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Gives the options in table order, each with a space before it, so the result can follow the file
   names directly: KODARIS_BBS with KODARIS_NO_CONTEXT gives " /GLUP /BBS", and 0 gives "". The
   buffer is static, so the next call overwrites the result. All six options together take 42
   characters of the 128. */
static const char* options_of(unsigned flags) {
    static char words[128];
    words[0] = 0;
    for (size_t i = 0; i < sizeof OPTIONS / sizeof OPTIONS[0]; ++i) {
        if (flags & OPTIONS[i].flag) {
            strcat(words, " ");
            strcat(words, OPTIONS[i].option);
        }
    }
    return words;
}

/* The program's output and exit code for the text. */
static int program_output(const char* matrix, unsigned flags, const text* in, text* out) {
    char path[512], words[768];
    snprintf(path, sizeof path, "%s/in.txt", directory);
    write_file(path, in->bytes, in->length);
    snprintf(path, sizeof path, "%s/out.txt", directory);
    /* Without this, output left by the previous run would be read as this one's. When the program
       refuses and writes nothing, out must come back with NULL bytes, which the caller checks. */
    unlink(path);
    snprintf(words, sizeof words, "%s in.txt out.txt%s", matrix, options_of(flags));
    const int code = run_program(words);
    *out = read_file(path);
    return code;
}

/* Gives one table to both sides: to the library as a struct, and to the program as kodaris/x.std
   under the directory that run_program sets as XDG_CONFIG_HOME. Both must hold the same bytes or
   the comparison is void. The returned table is static and is not to be freed. */
static const kodaris_user_table* user_tables(size_t* count) {
    /* x: the letters as digits, after a comment, with CR LF lines. */
    static const char X_STD[] = "# digits\r\n0123456789\r\nignored\r\n";
    static kodaris_user_table tables[1];
    tables[0].letter = 'x';
    tables[0].std_text = X_STD;
    /* The size less one leaves out the literal's closing NUL; the file below is written with the
       same length. */
    tables[0].len = sizeof X_STD - 1;
    *count = 1;
    char path[512];
    snprintf(path, sizeof path, "%s/kodaris", directory);
    char command[600];
    snprintf(command, sizeof command, "mkdir -p '%s'", path);
    /* Makes the kodaris directory that check_statuses also writes its tables into. */
    if (system(command) != 0) exit(2);
    snprintf(path, sizeof path, "%s/kodaris/x.std", directory);
    write_file(path, X_STD, sizeof X_STD - 1);
    return tables;
}

/* Collects what a converter hands to its sink. Starts as {NULL, 0, 0, fail_after}; the caller
   frees bytes. */
typedef struct {
    unsigned char* bytes;
    size_t length;
    size_t capacity;
    int fail_after; /* calls before the sink refuses; negative: never */
} gathered;

static int gather(void* context, const void* bytes, size_t len) {
    gathered* g = context;
    /* Non-zero tells the library that the sink failed. The count stays at 0 once it gets there, so
       all later calls are refused too: with fail_after 1, the first call is taken and the second
       and later ones are not. */
    if (g->fail_after == 0) return 1;
    if (g->fail_after > 0) --g->fail_after;
    if (g->length + len > g->capacity) {
        /* Twice the needed size, so that many small writes do not each reallocate: 100 bytes held
           and 50 new give a capacity of 300. The first growth starts from NULL, where realloc acts
           as malloc. */
        g->capacity = (g->length + len) * 2;
        g->bytes = realloc(g->bytes, g->capacity);
    }
    memcpy(g->bytes + g->length, bytes, len);
    g->length += len;
    return 0;
}

/* The text through a converter in random pieces; the status of finish. */
static int streamed(const char* matrix, unsigned flags, const kodaris_user_table* tables, size_t count, const text* in,
                    gathered* out) {
    kodaris_converter* conv;
    int status = kodaris_open_tables(&conv, matrix, flags, tables, count);
    /* A refused open leaves nothing to close; check_statuses tests that the handle is NULL then. */
    if (status != KODARIS_OK) return status;
    size_t at = 0;
    while (at < in->length && status == KODARIS_OK) {
        /* Sizes just below, at and just above 16384 put the seams between pieces next to the block
           edge, and 1, 2 and 3 can split a character or a marker between two writes. */
        static const size_t sizes[] = {1, 2, 3, 7, 100, 4095, 16383, 16384, 16385, 40000};
        size_t n = sizes[next_random() % (sizeof sizes / sizeof sizes[0])];
        /* About one piece in four is 0 to 49 bytes instead. A zero makes an empty write, which
           must change nothing; at stays where it is and the loop draws again. */
        if (next_random() % 4 == 0) n = next_random() % 50;
        if (n > in->length - at) n = in->length - at;
        /* Any status but KODARIS_OK ends the loop. Replaced characters are thus expected to be
           reported by finish: a write that returned KODARIS_REPLACED would cut the text short and
           fail the comparison. */
        status = kodaris_write(conv, in->bytes + at, n, gather, out);
        at += n;
    }
    kodaris_result result;
    if (status == KODARIS_OK) status = kodaris_finish(conv, gather, out, &result);
    /* Reached after a failed write as well, where finish is skipped, so the converter is released
       on both ways. */
    kodaris_close(conv);
    return status;
}

/* Runs 4 texts through 24 matrices and 8 flag sets, which makes 768 runs of the program, each set
   against one library call and, when that gives output, one streamed conversion. */
static void compare_with_program(void) {
    /* One-letter matrices name only the destination and leave the source to detection. "Lx" has a
       capital to test that case is accepted, and x is the table from user_tables. */
    static const char* const MATRICES[] = {"cl", "lc", "ca", "cu", "uc", "ul", "lu", "dw", "wi", "id", "ic", "la",
                                           "ua", "ud", "xc", "cx", "xx", "Lx", "a",  "u",  "l",  "x",  "dc", "wu"};
    /* Holds only sets that the library accepts. The pairs it refuses, such as KODARIS_KEEP_MARKERS
       with KODARIS_BLANK_MARKERS, are tested in check_statuses. */
    static const unsigned FLAGS[] = {0,
                                     KODARIS_NO_CONTEXT,
                                     KODARIS_WAIT_FOR_ON,
                                     KODARIS_KEEP_MARKERS,
                                     KODARIS_BLANK_MARKERS | KODARIS_WAIT_FOR_ON,
                                     KODARIS_NO_MARKERS,
                                     KODARIS_BBS,
                                     KODARIS_BBS | KODARIS_NO_CONTEXT | KODARIS_KEEP_MARKERS};
    size_t count;
    const kodaris_user_table* tables = user_tables(&count);
    text texts[4];
    /* 40000 bytes are two blocks of 16384 and 7232 bytes more, so state must carry over two block
       edges. */
    texts[0] = random_text(40000); /* across blocks */
    texts[1] = random_text(16384); /* exactly one */
    texts[2] = text_of("Pi{i rije~ ~a{a, a@b.hr C:\\DOS\\ $off$ Pi{i $on$ DJURO \\URO");
    texts[3] = text_of("");
    for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) {
        for (size_t m = 0; m < sizeof MATRICES / sizeof MATRICES[0]; ++m) {
            for (size_t f = 0; f < sizeof FLAGS / sizeof FLAGS[0]; ++f) {
                const char* matrix = MATRICES[m];
                const unsigned flags = FLAGS[f];
                void* out = NULL;
                size_t out_len = 0;
                kodaris_result result;
                const int status = kodaris_convert_tables(matrix, flags, tables, count, texts[t].bytes, texts[t].length,
                                                          &out, &out_len, &result);
                text expected;
                const int code = program_output(matrix, flags, &texts[t], &expected);
                /* The library's statuses and the program's exit codes are the same numbers, so
                   they are compared with no mapping between them. */
                CHECK(status == code, "text %zu, %s%s: library %d, program %d", t, matrix, options_of(flags), status,
                      code);
                /* KODARIS_REPLACED still comes with complete output, so its bytes are compared
                   like those of KODARIS_OK. */
                if (status == KODARIS_OK || status == KODARIS_REPLACED) {
                    /* The pointer is tested first: if the program left no file, expected.bytes is
                       NULL and must not reach memcmp. */
                    CHECK(expected.bytes && expected.length == out_len && memcmp(expected.bytes, out, out_len) == 0,
                          "text %zu, %s%s: the output differs (%zu bytes, the program's %zu)", t, matrix,
                          options_of(flags), out_len, expected.length);
                    gathered pieces = {NULL, 0, 0, -1};
                    const int piecewise = streamed(matrix, flags, tables, count, &texts[t], &pieces);
                    /* With no output the sink may not have been called at all, which leaves
                       pieces.bytes NULL; the test for out_len keeps it from memcmp. */
                    CHECK(piecewise == status && pieces.length == out_len &&
                              (out_len == 0 || memcmp(pieces.bytes, out, out_len) == 0),
                          "text %zu, %s%s: streamed differs (status %d)", t, matrix, options_of(flags), piecewise);
                    free(pieces.bytes);
                } else {
                    /* A refusal must leave nothing on either side: no buffer from the library and
                       no out.txt from the program. */
                    CHECK(out == NULL && expected.bytes == NULL, "text %zu, %s: output on a failure", t, matrix);
                }
                /* The library's buffer goes back through kodaris_free, while the texts made here
                   go to free. The two must not be swapped. */
                kodaris_free(out);
                free(expected.bytes);
            }
        }
    }
    for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) free(texts[t].bytes);
}

/* What --detect names a file's standard, as its letter; 0 for "nepoznat". */
static char program_detects(const text* in) {
    static const struct {
        const char* name;
        char letter;
    } NAMES[] = {{"CROSCII", 'c'},    {"Latin 2", 'l'}, {"D-standard", 'd'}, {"Win 3.1 EE", 'w'},
                 {"ISO 8859-2", 'i'}, {"UTF-8", 'u'},   {"ASCII", 'a'},      {"nepoznat", 0}};
    /* line starts empty, and it is emptied again if nothing can be read, so a failed run finds no
       name and ends in '?'. */
    char path[512], command[1024], line[256] = "";
    snprintf(path, sizeof path, "%s/detect.txt", directory);
    write_file(path, in->bytes, in->length);
    snprintf(command, sizeof command, "'%s' --detect '%s' 2>/dev/null </dev/null", program, path);
    FILE* p = popen(command, "r");
    if (!p || !fgets(line, sizeof line, p)) line[0] = 0;
    if (p) pclose(p);
    line[strcspn(line, "\n")] = 0;
    /* The name follows the last colon and a space: a line ending in "detect.txt: Latin 2" gives
       "Latin 2" and so 'l'. Searching from the end keeps a colon in the path from being taken for
       the separator. */
    const char* name = strrchr(line, ':');
    name = name ? name + 2 : "";
    for (size_t i = 0; i < sizeof NAMES / sizeof NAMES[0]; ++i)
        if (strcmp(name, NAMES[i].name) == 0) return NAMES[i].letter;
    /* Neither a standard's letter nor the 0 for "nepoznat", so output that is not understood shows
       up as a failed check instead of passing as not detected. */
    return '?';
}

/* Expects the library and --detect to agree, first on short samples and then on 30000-byte texts.
   When the program names no standard, only the status KODARIS_NOT_DETECTED is required and the
   letter is not looked at. */
static void compare_detection(void) {
    const char* const samples[] = {
        "Pi{i", "hello, world",      "a@b ~", "\x9f", "\x81x", "\x9e", "\xb9", "\xc4\x8d", "\xc9\xd1\xcd",
        "{}",   "\xe2\x82\xac only", ""};
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) {
        text t = text_of(samples[i]);
        char letter = '?';
        const int status = kodaris_detect(t.bytes, t.length, &letter);
        const char expected = program_detects(&t);
        CHECK(status == (expected ? KODARIS_OK : KODARIS_NOT_DETECTED) && (!expected || letter == expected),
              "\"%s\": library %d '%c', program '%c'", samples[i], status, letter ? letter : '0',
              expected ? expected : '0');
        free(t.bytes);
    }
    for (int i = 0; i < 12; ++i) {
        /* Plain text with one deciding byte somewhere, past the first block too. */
        text t = random_text(30000);
        /* Turns every byte that could point to a standard into a plain 'e', so the one byte put in
           below decides alone. */
        for (size_t p = 0; p < t.length; ++p)
            if (t.bytes[p] > 0x7f || strchr("~{}`|^[]@\\", t.bytes[p])) t.bytes[p] = 'e';
        /* Round 0 stays plain ASCII. The later ones take byte i % 8 of the string: round 1 puts in
           0x81, round 7 puts in 0x84 and round 8 starts over with 0x9f. The place is drawn from
           the whole text, so it may lie beyond byte 16384, where looking at the first block alone
           would miss it. */
        if (i > 0) t.bytes[next_random() % t.length] = (unsigned char)"\x9f\x81\x9e\xb9{~\xe7\x84"[i % 8];
        char letter = 0;
        const int status = kodaris_detect(t.bytes, t.length, &letter);
        const char expected = program_detects(&t);
        CHECK(status == (expected ? KODARIS_OK : KODARIS_NOT_DETECTED) && (!expected || letter == expected),
              "random text %d: library %d '%c', program '%c'", i, status, letter ? letter : '0',
              expected ? expected : '0');
        free(t.bytes);
    }
}

/* Returns the status for the caller to check, and itself checks that a failure gives no output.
   The input is measured with strlen, so it cannot contain a zero byte. */
static int convert_status(const char* matrix, unsigned flags, const kodaris_user_table* tables, size_t count,
                          const char* in) {
    /* Deliberately wrong starting values: after a failure the library must have set them to NULL
       and 0, and a call that merely left them alone would be caught. */
    void* out = (void*)1;
    size_t out_len = 1;
    const int status = kodaris_convert_tables(matrix, flags, tables, count, in, strlen(in), &out, &out_len, NULL);
    if (status != KODARIS_OK && status != KODARIS_REPLACED) CHECK(out == NULL && out_len == 0, "output on %d", status);
    kodaris_free(out);
    return status;
}

/* Must run after compare_with_program, whose user_tables call makes the kodaris directory; without
   it the first write_file here would end the run with 2. */
static void check_statuses(void) {
    static const char COMMENTS_ONLY[] = "# no table line\n";
    char long_line[600];
    memset(long_line, '#', sizeof long_line);
    /* The y table has only a comment, and z is one line of 600 bytes with neither a line end nor a
       NUL, so its length is given outright. The same bytes go to y.std and z.std, so that the
       program meets the same bad tables. */
    const kodaris_user_table bad[] = {{'y', COMMENTS_ONLY, sizeof COMMENTS_ONLY - 1}, {'z', long_line, 600}};
    char path[512];
    snprintf(path, sizeof path, "%s/kodaris/y.std", directory);
    write_file(path, COMMENTS_ONLY, sizeof COMMENTS_ONLY - 1);
    snprintf(path, sizeof path, "%s/kodaris/z.std", directory);
    write_file(path, long_line, sizeof long_line);
    static const struct {
        const char* matrix;
        unsigned flags;
        const char* in;
        int status;
        const char* program_words; /* the program's words for the same, or NULL */
    } CASES[] = {
        {"cl", 0, "Pi{i", KODARIS_OK, NULL},
        {"", 0, "x", KODARIS_BAD_MATRIX, NULL},
        {"clx", 0, "x", KODARIS_BAD_MATRIX, "clx in.txt out.txt"},
        {"ac", 0, "x", KODARIS_ASCII_SOURCE, "ac in.txt out.txt"},
        {"A", 0, "plain", KODARIS_OK, "A in.txt out.txt"},
        {"A", 0, "\x86\x86", KODARIS_NOT_DETECTED, "A in.txt out.txt"},
        {"qc", 0, "x", KODARIS_NO_SOURCE_TABLE, "qc in.txt out.txt"},
        {"yc", 0, "x", KODARIS_BAD_SOURCE_TABLE, "yc in.txt out.txt"},
        {"y", 0, "x", KODARIS_BAD_SOURCE_TABLE, "y in.txt out.txt"},
        {"cq", 0, "x", KODARIS_NO_DESTINATION_TABLE, "cq in.txt out.txt"},
        {"cz", 0, "x", KODARIS_BAD_DESTINATION_TABLE, "cz in.txt out.txt"},
        {"qq", 0, "x", KODARIS_NO_SOURCE_TABLE, "qq in.txt out.txt"},
        {"ua", 0, "\xe2\x82\xac", KODARIS_REPLACED, "ua in.txt out.txt"},
        {"cl", 0x80, "x", KODARIS_BAD_ARGUMENT, NULL},
        {"cl", KODARIS_WAIT_FOR_ON | KODARIS_NO_MARKERS, "x", KODARIS_BAD_ARGUMENT, NULL},
        {"cl", KODARIS_KEEP_MARKERS | KODARIS_BLANK_MARKERS, "x", KODARIS_BAD_ARGUMENT, NULL},
    };
    for (size_t i = 0; i < sizeof CASES / sizeof CASES[0]; ++i) {
        /* Every case gets both bad tables, though only matrices that name y or z should be
           affected. "qq" lacks a table on both sides and must report the source first. */
        const int status = convert_status(CASES[i].matrix, CASES[i].flags, bad, 2, CASES[i].in);
        CHECK(status == CASES[i].status, "\"%s\" %#x: %d, not %d", CASES[i].matrix, CASES[i].flags, status,
              CASES[i].status);
        /* The cases with program words all have flags 0, since the words carry no options. A case
           with flags would need them written into its words too. */
        if (CASES[i].program_words) {
            snprintf(path, sizeof path, "%s/in.txt", directory);
            write_file(path, CASES[i].in, strlen(CASES[i].in));
            snprintf(path, sizeof path, "%s/out.txt", directory);
            unlink(path);
            const int code = run_program(CASES[i].program_words);
            CHECK(code == CASES[i].status, "the program's %s: %d", CASES[i].program_words, code);
        }
    }
    /* Tables that cannot name a user-defined standard, or name one twice. */
    const kodaris_user_table for_croscii[] = {{'c', "0123456789\n", 11}};
    /* The letters differ only in case and must count as the same standard. Length 11 is ten table
       characters and the line end. */
    const kodaris_user_table twice[] = {{'x', "0123456789\n", 11}, {'X', "0123456789\n", 11}};
    CHECK(convert_status("cx", 0, for_croscii, 1, "x") == KODARIS_BAD_ARGUMENT, "a table for c");
    CHECK(convert_status("cx", 0, twice, 2, "x") == KODARIS_BAD_ARGUMENT, "a table twice");
    CHECK(convert_status("cx", 0, NULL, 1, "x") == KODARIS_BAD_ARGUMENT, "no tables but a count");
    /* A table for u puts a user-defined standard in UTF-8's place. */
    const kodaris_user_table for_u[] = {{'u', "abcdefghij\n", 11}};
    void* out;
    size_t out_len;
    kodaris_result result;
    CHECK(kodaris_convert_tables("cu", 0, for_u, 1, "Pi{i", 4, &out, &out_len, &result) == KODARIS_OK && out_len == 4 &&
              memcmp(out, "Pibi", 4) == 0 && result.changes == 1 && result.source == 'c' && result.destination == 'u',
          "u by its table");
    /* out is used again by the next call, so each result has to be released before it. */
    kodaris_free(out);
    /* The result of a detected and of a mixed source. */
    CHECK(kodaris_convert("a", 0, "\x9f", 1, &out, &out_len, &result) == KODARIS_OK && result.source == 'l' &&
              result.destination == 'a' && out_len == 1 && memcmp(out, "c", 1) == 0,
          "a detected source");
    kodaris_free(out);
    /* The two bytes belong to different standards and both are converted, which gives 2 changes. A
       source of 0 in the result means that no single standard was the source. */
    CHECK(kodaris_convert("la", KODARIS_BBS, "{\x9f", 2, &out, &out_len, &result) == KODARIS_OK && result.source == 0 &&
              result.changes == 2,
          "the mixed source");
    kodaris_free(out);
    /* Support for this flag may be absent from a build of the library, so either answer passes;
       any other status fails. */
    const int all = convert_status("cu", KODARIS_ALL_CHARACTERS, NULL, 0, "Pi{i");
    CHECK(all == KODARIS_OK || all == KODARIS_NOT_SUPPORTED, "every character: %d", all);

    /* Null arguments. */
    kodaris_converter* conv = NULL;
    char letter;
    CHECK(kodaris_convert(NULL, 0, "x", 1, &out, &out_len, NULL) == KODARIS_BAD_ARGUMENT, "no matrix");
    CHECK(kodaris_convert("cl", 0, NULL, 1, &out, &out_len, NULL) == KODARIS_BAD_ARGUMENT, "no input");
    CHECK(kodaris_convert("cl", 0, "x", 1, NULL, &out_len, NULL) == KODARIS_BAD_ARGUMENT, "no output");
    /* A NULL input is refused only when its length is not zero. Empty output still comes as a
       non-NULL buffer, which has to be freed. */
    CHECK(kodaris_convert("cl", 0, NULL, 0, &out, &out_len, NULL) == KODARIS_OK && out != NULL && out_len == 0,
          "an empty input");
    kodaris_free(out);
    CHECK(kodaris_open(NULL, "cl", 0) == KODARIS_BAD_ARGUMENT, "no handle");
    CHECK(kodaris_open(&conv, "ac", 0) == KODARIS_ASCII_SOURCE && conv == NULL, "a refused open");
    CHECK(kodaris_detect(NULL, 1, &letter) == KODARIS_BAD_ARGUMENT, "detect without data");
    CHECK(kodaris_detect("x", 1, NULL) == KODARIS_BAD_ARGUMENT, "detect without a letter");
    /* Both must accept NULL and do nothing. There is no result to check, so a crash would be the
       sign of failure. */
    kodaris_close(NULL);
    kodaris_free(NULL);

    /* A sink that fails, and a converter used up. */
    text big = random_text(50000);
    /* One sink call is accepted and the next refused, so 50000 bytes must be enough to make a
       single write call the sink at least twice. */
    gathered refusing = {NULL, 0, 0, 1};
    CHECK(kodaris_open(&conv, "cl", 0) == KODARIS_OK, "open");
    /* A write without a sink is refused but does not use up the converter: the next write on it
       must still get as far as the sink. */
    CHECK(kodaris_write(conv, big.bytes, big.length, NULL, NULL) == KODARIS_BAD_ARGUMENT, "no sink");
    CHECK(kodaris_write(conv, big.bytes, big.length, gather, &refusing) == KODARIS_SINK_FAILED, "the sink refuses");
    /* The failure sticks: later calls give the same status again, not KODARIS_BAD_ARGUMENT as
       after a successful finish. */
    CHECK(kodaris_write(conv, "x", 1, gather, &refusing) == KODARIS_SINK_FAILED, "stays failed");
    CHECK(kodaris_finish(conv, gather, &refusing, NULL) == KODARIS_SINK_FAILED, "finish after a failure");
    kodaris_close(conv);
    free(refusing.bytes);
    /* Shared by the next three converters. The first two must add nothing to it, or the length of
       5 expected at the end would not hold. */
    gathered fine = {NULL, 0, 0, -1};
    CHECK(kodaris_open(&conv, "cl", 0) == KODARIS_OK, "open");
    CHECK(kodaris_finish(conv, gather, &fine, NULL) == KODARIS_OK, "finish");
    CHECK(kodaris_write(conv, "x", 1, gather, &fine) == KODARIS_BAD_ARGUMENT, "a write after finish");
    CHECK(kodaris_finish(conv, gather, &fine, NULL) == KODARIS_BAD_ARGUMENT, "finish twice");
    kodaris_close(conv);
    CHECK(kodaris_open(&conv, "l", 0) == KODARIS_OK, "open for detection");
    /* With a one-letter matrix the source is not known yet, so the write succeeds and the bytes
       are held. Only finish can say that detection failed, and it must then pass nothing to the
       sink. */
    CHECK(kodaris_write(conv, "\x86\x86", 2, gather, &fine) == KODARIS_OK, "held");
    CHECK(kodaris_finish(conv, gather, &fine, NULL) == KODARIS_NOT_DETECTED && fine.length == 0, "not detected");
    kodaris_close(conv);
    CHECK(kodaris_open(&conv, "l", 0) == KODARIS_OK, "open for plain ASCII");
    CHECK(kodaris_write(conv, "plain", 5, gather, &fine) == KODARIS_OK, "plain held");
    kodaris_result plain;
    /* Plain ASCII is a successful detection: the held bytes go out unchanged, with source 'a' and
       no changes counted. */
    CHECK(kodaris_finish(conv, gather, &fine, &plain) == KODARIS_OK && fine.length == 5 &&
              memcmp(fine.bytes, "plain", 5) == 0 && plain.source == 'a' && plain.changes == 0,
          "plain ASCII copied");
    kodaris_close(conv);
    free(fine.bytes);
    free(big.bytes);

    /* Every status has its own text. */
    const int statuses[] = {0, 3, 4, 6, 7, 8, 9, 10, 17, 100, 101, 102, 103};
    const size_t n = sizeof statuses / sizeof statuses[0];
    for (size_t i = 0; i < n; ++i) {
        const char* s = kodaris_status_text(statuses[i]);
        /* -1 is no status, so its text is the one for unknown values; a listed status that gets
           that text has none of its own. */
        CHECK(s && *s && strcmp(s, kodaris_status_text(-1)) != 0, "status %d", statuses[i]);
        /* Going only up to i compares each pair once and leaves out a status with itself. */
        for (size_t j = 0; j < i; ++j)
            CHECK(strcmp(s, kodaris_status_text(statuses[j])) != 0, "%d and %d", statuses[i], statuses[j]);
    }
    CHECK(strlen(kodaris_version()) > 0, "a version");
}

/* Exit code 0 means that all checks passed, 1 that some failed, and 2 that the test could not be
   set up. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PATH-TO-KODARIS\n", argv[0]);
        return 2;
    }
    program = realpath(argv[1], NULL);
    if (!program) {
        perror(argv[1]);
        return 2;
    }
    /* Comes after the checks on the argument, so a wrong call leaves no directory behind. */
    if (!mkdtemp(directory)) {
        perror("mkdtemp");
        return 2;
    }
    compare_with_program();
    compare_detection();
    check_statuses();
    char command[600];
    snprintf(command, sizeof command, "rm -rf '%s'", directory);
    /* A directory that cannot be removed is only reported; it does not change the test's result. */
    if (system(command) != 0) fprintf(stderr, "%s stays\n", directory);
    if (failures) fprintf(stderr, "%d failures\n", failures);
    /* The count itself is not returned because an exit status keeps only eight bits: 256 failures
       would read as 0, a success. */
    return failures ? 1 : 0;
}
