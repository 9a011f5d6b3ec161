/*
 * libkodaris: converts text between the character standards in which the ten
 * Croatian letters were written on old PCs and in bulletin-board mail
 * (CROSCII, code pages 852 and 1250, ISO 8859-2, the D-standard, plain ASCII,
 * UTF-8 and user-defined tables), byte for byte as the kodaris program does.
 *
 * A matrix names the standards as the program takes it: two letters, source
 * then destination ("cl": CROSCII into Latin 2), or one letter, the
 * destination, with the source detected from the text. The letters: a ASCII
 * (destination only), c CROSCII, l Latin 2 (code page 852), d D-standard,
 * w Win 3.1 EE (code page 1250), i ISO 8859-2, u UTF-8; any other character
 * names a user-defined standard, whose table the caller gives
 * (kodaris_user_table). Upper-case A to Z read as lower case.
 *
 * Every call returns a status: KODARIS_OK, one of the kodaris program's exit
 * codes where one applies, or one of the library's own. The library keeps no
 * global state: converters are independent and may be used from different
 * threads at once (one converter by one thread at a time).
 */
#ifndef KODARIS_H
#define KODARIS_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KODARIS_SHARED) && defined(KODARIS_BUILDING)
#define KODARIS_API __declspec(dllexport)
#elif defined(KODARIS_SHARED)
#define KODARIS_API __declspec(dllimport)
#else
#define KODARIS_API
#endif
#elif defined(__GNUC__)
#define KODARIS_API __attribute__((visibility("default")))
#else
#define KODARIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
enum {
    KODARIS_OK = 0,
    KODARIS_BAD_MATRIX = 3,             /* a matrix of no letter or of more than two */
    KODARIS_ASCII_SOURCE = 4,           /* ASCII named as the source */
    KODARIS_NOT_DETECTED = 6,           /* no byte of the text decides its standard */
    KODARIS_NO_SOURCE_TABLE = 7,        /* the source's user-defined table was not given */
    KODARIS_BAD_SOURCE_TABLE = 8,       /* ... holds no table line, or too long a line */
    KODARIS_NO_DESTINATION_TABLE = 9,   /* the destination's user-defined table was not given */
    KODARIS_BAD_DESTINATION_TABLE = 10, /* ... holds no table line, or too long a line */
    /* Converted, but characters the destination cannot hold (or bytes that
       are no UTF-8) stand replaced: the output is complete. */
    KODARIS_REPLACED = 17,
    KODARIS_NO_MEMORY = 100,
    KODARIS_SINK_FAILED = 101,  /* the caller's sink returned non-zero */
    KODARIS_BAD_ARGUMENT = 102, /* a null pointer, unknown or contradictory flags, a used-up converter */
    KODARIS_NOT_SUPPORTED = 103 /* a flag this build does not have */
};

/* Flags, or-ed together. */
#define KODARIS_NO_CONTEXT 0x01u     /* CROSCII: every candidate is a letter (/GLUP) */
#define KODARIS_WAIT_FOR_ON 0x02u    /* start with conversion off, until "$on$" (/PRICEK) */
#define KODARIS_KEEP_MARKERS 0x04u   /* "$off$" and "$on$" stay in the output (/OSTAVI) */
#define KODARIS_BLANK_MARKERS 0x08u  /* ... become blanks (/RAZMAK) */
#define KODARIS_NO_MARKERS 0x10u     /* "$off$" and "$on$" are ordinary text (/NEMOJ) */
#define KODARIS_BBS 0x20u            /* CROSCII and Latin 2 mixed in one text (/BBS) */
#define KODARIS_ALL_CHARACTERS 0x40u /* every character, not only the ten letters */

typedef struct kodaris_result {
    /* The source's letter (the detected one for a one-letter matrix); 0 for
       the mixed source of KODARIS_BBS. */
    char source;
    char destination;      /* the destination's letter */
    uint64_t changes;      /* bytes (or characters) that became a letter */
    uint64_t replacements; /* characters replaced by "?" or U+FFFD */
} kodaris_result;

/* A user-defined standard: the bytes of its ".std" text for the letter
   that names it in a matrix. A table for 'u' makes 'u' name it in place of
   UTF-8, as a "u.std" does for the program. */
typedef struct kodaris_user_table {
    char letter;
    const void* std_text;
    size_t len;
} kodaris_user_table;

/* Receives output; a non-zero return stops the conversion with
   KODARIS_SINK_FAILED. */
typedef int (*kodaris_sink)(void* context, const void* bytes, size_t len);

typedef struct kodaris_converter kodaris_converter;

/* One call over a whole text. On KODARIS_OK and KODARIS_REPLACED *out holds
   *out_len bytes, allocated by the library (freed with kodaris_free; never
   NULL, even for an empty output); on any other status *out is NULL.
   result may be NULL. */
KODARIS_API int kodaris_convert(const char* matrix, unsigned flags, const void* in, size_t in_len, void** out,
                                size_t* out_len, kodaris_result* result);
/* The same with user-defined tables (count of them at tables). */
KODARIS_API int kodaris_convert_tables(const char* matrix, unsigned flags, const kodaris_user_table* tables,
                                       size_t count, const void* in, size_t in_len, void** out, size_t* out_len,
                                       kodaris_result* result);
KODARIS_API void kodaris_free(void* p);

/* Streaming: input in pieces of any size gives the same bytes as one call
   over the whole text. With a one-letter matrix the text is held until
   kodaris_finish, where its source is detected. */
KODARIS_API int kodaris_open(kodaris_converter** conv, const char* matrix, unsigned flags);
KODARIS_API int kodaris_open_tables(kodaris_converter** conv, const char* matrix, unsigned flags,
                                    const kodaris_user_table* tables, size_t count);
KODARIS_API int kodaris_write(kodaris_converter* conv, const void* in, size_t len, kodaris_sink sink, void* context);
/* Ends the text: the rest of the output goes to the sink. result may be NULL.
   After it, or after a failure, the converter takes no more input. */
KODARIS_API int kodaris_finish(kodaris_converter* conv, kodaris_sink sink, void* context, kodaris_result* result);
KODARIS_API void kodaris_close(kodaris_converter* conv);

/* The standard of a text, as the program's --detect tells it: its letter, 'a'
   for plain ASCII; KODARIS_NOT_DETECTED when nothing decides. */
KODARIS_API int kodaris_detect(const void* data, size_t len, char* letter);

/* The status in English; never NULL. */
KODARIS_API const char* kodaris_status_text(int status);
/* The library's version, e.g. "2.5". */
KODARIS_API const char* kodaris_version(void);

#ifdef __cplusplus
}
#endif

#endif /* KODARIS_H */
