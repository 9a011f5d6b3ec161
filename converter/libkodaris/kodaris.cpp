// The C interface over the engine. Every call catches what the engine may
// throw (only allocation failures) and returns a status; each converter owns
// its blocks, so converters on different threads share nothing but constant
// tables.
#include "converter/libkodaris/include/kodaris.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "converter/conversion_pass.h"
#include "converter/source_detection.h"
#include "converter/standards.h"
#include "converter/user_table.h"
#include "platform/file.h"

namespace kodaris::library {

namespace {

// readFlags refuses a call with a bit outside this set, so a new flag must be added here as well
// as handled there.
constexpr unsigned ALL_FLAGS = KODARIS_NO_CONTEXT | KODARIS_WAIT_FOR_ON | KODARIS_KEEP_MARKERS | KODARIS_BLANK_MARKERS |
                               KODARIS_NO_MARKERS | KODARIS_BBS | KODARIS_ALL_CHARACTERS;

// The text in memory as a file, so detection reads it exactly as it reads a
// file of the program.
class MemoryFile final : public host::File {
public:
    // Keeps only the pointer, so the bytes must outlive the object; detectSource builds it for a
    // single scan.
    MemoryFile(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}
    long read(void* buffer, std::size_t size) override {
        // Takes the smallest of what is asked, what is left and what a long can return. With 10
        // bytes held, reads of 4 return 4, 4, 2 and then 0. position_ never passes count_, so the
        // subtraction cannot wrap.
        const std::size_t n = std::min({size, count_ - position_, static_cast<std::size_t>(LONG_MAX)});
        // memcpy may not be given a null pointer even for no bytes, and an empty text may come
        // with one.
        if (n > 0) std::memcpy(buffer, bytes_ + position_, n);
        position_ += n;
        return static_cast<long>(n);
    }
    long write(const void*, std::size_t) override { return -1; }
    bool seekToStart() override {
        position_ = 0;
        return true;
    }
    long long length() override { return static_cast<long long>(count_); }
    bool close() override { return true; }
    bool sync() override { return true; }

private:
    const std::uint8_t* bytes_;
    std::size_t count_;
    std::size_t position_ = 0;
};

// Only A to Z change, whatever the locale: 'X' becomes 'x', while digits, signs and bytes above
// 0x7F stay. Matrix letters and table letters both pass through here, so they compare without
// regard to case.
char lowered(char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// Turns a detected standard back into its matrix letter. 0 means that no letter fits; Settings
// uses the same 0 for a source without one, as with KODARIS_BBS.
char letterOf(StandardId id) {
    switch (id) {
        case ASCII:
            return 'a';
        case CROSCII:
            return 'c';
        case LATIN2:
            return 'l';
        case D_STANDARD:
            return 'd';
        case WIN_EE:
            return 'w';
        case ISO_8859_2:
            return 'i';
        case UTF8:
            return 'u';
        default:
            return 0;
    }
}

// The flag that lets every character through exists only where the engine
// has it.
template <typename Settings>
bool allowAllCharacters(Settings& settings) {
    // The test depends on the template parameter, so where the member is absent the assignment is
    // discarded instead of failing to compile, as it would in a plain function. readFlags turns
    // false into KODARIS_NOT_SUPPORTED.
    if constexpr (requires { settings.allCharacters = true; }) {
        settings.allCharacters = true;
        return true;
    } else {
        return false;
    }
}

// The detected standard of a whole text, read as the program reads a file:
// in large pieces, block by block; `plainAscii` when nothing decides and the
// text holds no byte above 0x7F and no CROSCII character the context rules
// take for a letter.
DetectionResult detectSource(const std::uint8_t* bytes, std::size_t count) {
    MemoryFile file(bytes, count);
    // This allocation may throw, so both callers, Stream::finish and kodaris_detect, run inside
    // guarded.
    std::vector<std::uint8_t> buffer(INPUT_PIECE_SIZE);
    return scanForSourceStandard(file, count, buffer.data(), buffer.size());
}

// What a matrix, the flags and the tables settle for a whole text.
struct Settings {
    PassSettings pass{};
    MarkerState markers = CONVERSION_ON;
    // True leaves pass.source UNDETECTED and makes Stream hold the text back until finish.
    bool detect = false;
    // The letters reported in kodaris_result. The source stays 0 until detection fills it, and for
    // good with KODARIS_BBS, where two standards are read at once.
    char sourceLetter = 0;
    char destinationLetter = 0;
};

class Tables {
public:
    // Borrows the caller's array. find walks it without checks, so valid must have returned true
    // first, as readSettings sees to.
    Tables(const kodaris_user_table* tables, std::size_t count) : tables_(tables), count_(count) {}

    // Every table names a letter that can name a user-defined standard, once.
    bool valid() const {
        if (count_ > 0 && !tables_) return false;
        for (std::size_t i = 0; i < count_; ++i) {
            // 'X' and 'x' are one letter here, so giving both is a duplicate. 'u' is allowed
            // although it names UTF-8, since named lets a table for it take that place.
            const char letter = lowered(tables_[i].letter);
            const StandardId id = standardForLetter(letter);
            if (letter == 0 || (id != USER_DEFINED && id != UTF8)) return false;
            // An empty table text passes here, even with a null pointer; whether it makes a table
            // is left to read.
            if (!tables_[i].std_text && tables_[i].len > 0) return false;
            for (std::size_t j = 0; j < i; ++j)
                if (lowered(tables_[j].letter) == letter) return false;
        }
        return true;
    }

    const kodaris_user_table* find(char letter) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (lowered(tables_[i].letter) == letter) return &tables_[i];
        return nullptr;
    }

    // 'u' is UTF-8 unless a table is given for it.
    StandardId named(char letter) const {
        // With a table for 'u', the matrix "cu" converts into that table's standard; without one,
        // into UTF-8. `letter` must be lower case already, because find lowers only the table's
        // side.
        const StandardId id = standardForLetter(letter);
        return id == UTF8 && find(letter) ? USER_DEFINED : id;
    }

    // The table for `letter`: the status of a missing or unreadable one.
    int read(char letter, bool source, LetterTable& table) const {
        const kodaris_user_table* given = find(letter);
        if (!given) return source ? KODARIS_NO_SOURCE_TABLE : KODARIS_NO_DESTINATION_TABLE;
        // The whole text goes to the reader in one piece, and any state but DONE at the end means
        // a bad table. `table` is written only on success.
        UserTableReader reader;
        reader.take(static_cast<const std::uint8_t*>(given->std_text), given->len);
        if (reader.end() != UserTableReader::State::DONE)
            return source ? KODARIS_BAD_SOURCE_TABLE : KODARIS_BAD_DESTINATION_TABLE;
        table = reader.table();
        return KODARIS_OK;
    }

private:
    const kodaris_user_table* tables_;
    std::size_t count_;
};

int readFlags(unsigned flags, Settings& settings) {
    if ((flags & ~ALL_FLAGS) != 0) return KODARIS_BAD_ARGUMENT;
    // Each pair asks for two ways at once.
    if ((flags & KODARIS_WAIT_FOR_ON) && (flags & KODARIS_NO_MARKERS)) return KODARIS_BAD_ARGUMENT;
    if ((flags & KODARIS_KEEP_MARKERS) && (flags & KODARIS_BLANK_MARKERS)) return KODARIS_BAD_ARGUMENT;
    PassSettings& pass = settings.pass;
    pass.contextRulesOff = (flags & KODARIS_NO_CONTEXT) != 0;
    // What becomes of the markers and the state a text starts in are separate choices.
    // KODARIS_WAIT_FOR_ON with KODARIS_KEEP_MARKERS gives CONVERSION_OFF and COPIED; no marker
    // flag at all gives CONVERSION_ON and REMOVED.
    pass.markerOutput = (flags & KODARIS_KEEP_MARKERS)    ? MarkerOutput::COPIED
                        : (flags & KODARIS_BLANK_MARKERS) ? MarkerOutput::BLANKS
                                                          : MarkerOutput::REMOVED;
    settings.markers = (flags & KODARIS_WAIT_FOR_ON)  ? CONVERSION_OFF
                       : (flags & KODARIS_NO_MARKERS) ? MARKERS_IGNORED
                                                      : CONVERSION_ON;
    if ((flags & KODARIS_ALL_CHARACTERS) && !allowAllCharacters(pass)) return KODARIS_NOT_SUPPORTED;
    return KODARIS_OK;
}

// The standards in the order the program reports their failures: the
// source's table, the destination's, then ASCII as a source.
int readSettings(const char* matrix, unsigned flags, const Tables& tables, Settings& settings) {
    // The tables are checked first, since named and read below walk the array. The matrix must end
    // in a zero byte for strlen.
    if (!matrix || !tables.valid()) return KODARIS_BAD_ARGUMENT;
    if (const int status = readFlags(flags, settings)) return status;
    const std::size_t length = std::strlen(matrix);
    if (length == 0 || length > 2) return KODARIS_BAD_MATRIX;
    const char first = lowered(matrix[0]);
    PassSettings& pass = settings.pass;
    const StandardId firstId = tables.named(first);
    LetterTable firstTable{};
    if (firstId == USER_DEFINED)
        if (const int status = tables.read(first, true, firstTable)) return status;
    if (length == 1) {
        // One letter names the destination; the source is detected.
        pass.source = UNDETECTED;
        pass.destination = firstId;
        pass.destinationTable = firstTable;
        settings.detect = true;
        settings.destinationLetter = first;
    } else {
        const char second = lowered(matrix[1]);
        pass.source = firstId;
        pass.sourceTable = firstId == USER_DEFINED ? firstTable : LetterTable{};
        pass.destination = tables.named(second);
        if (pass.destination == USER_DEFINED)
            if (const int status = tables.read(second, false, pass.destinationTable)) return status;
        // Tested only after the destination's table, so "ax" without a table for x reports
        // KODARIS_NO_DESTINATION_TABLE, not KODARIS_ASCII_SOURCE.
        if (pass.source == ASCII) return KODARIS_ASCII_SOURCE;
        settings.sourceLetter = first;
        settings.destinationLetter = second;
    }
    if (usesBuiltInTable(pass.destination)) pass.destinationTable = builtInTable(pass.destination);
    // KODARIS_BBS replaces the source after the matrix has been checked in full: "cl" and "l" then
    // run alike, neither detecting, but "al" still fails with KODARIS_ASCII_SOURCE.
    if (flags & KODARIS_BBS) {
        pass.source = CROSCII_AND_LATIN2;
        settings.detect = false;
        settings.sourceLetter = 0;
    }
    // A source still to be detected is UNDETECTED here and gets no table; Stream::finish repeats
    // this step for it, so the two lists of standards must stay alike.
    if (pass.source == D_STANDARD || pass.source == WIN_EE || pass.source == ISO_8859_2)
        pass.sourceTable = builtInTable(pass.source);
    return KODARIS_OK;
}

}  // namespace

// One text's conversion: whole blocks of INPUT_BLOCK_SIZE bytes go through
// the engine as the program reads a file, whatever the pieces they come in.
class Stream {
public:
    explicit Stream(const Settings& settings)
        : settings_(settings), markers_(settings.markers), input_(INPUT_BLOCK_SIZE), output_(OUTPUT_BLOCK_SIZE) {
        // An empty engine_ means that the source is still to be detected: write then only stores,
        // and finish builds the engine. With a known source it exists from the start.
        if (!settings_.detect) engine_.emplace(settings_.pass);
    }

    int write(const std::uint8_t* bytes, std::size_t count, kodaris_sink sink, void* context) {
        // A status stored by fail sticks: each later write or finish returns it again without
        // calling the sink.
        if (status_ != KODARIS_OK) return status_;
        if (finished_) return KODARIS_BAD_ARGUMENT;
        if (!engine_) {
            // Detection needs the whole text, so nothing reaches the sink before finish, and
            // memory grows with the text.
            held_.insert(held_.end(), bytes, bytes + count);
            return KODARIS_OK;
        }
        return fail(take(bytes, count, sink, context));
    }

    int finish(kodaris_sink sink, void* context, kodaris_result* result) {
        if (status_ != KODARIS_OK) return status_;
        if (finished_) return KODARIS_BAD_ARGUMENT;
        // Set before the work, so a second finish, or a write after it, returns
        // KODARIS_BAD_ARGUMENT or the stored failure, however this call ends.
        finished_ = true;
        if (!engine_) {
            const DetectionResult detected = detectSource(held_.data(), held_.size());
            if (detected.status != DetectionStatus::DECIDED) {
                if (!detected.plainAscii) return fail(KODARIS_NOT_DETECTED);
                // Every standard writes a plain ASCII text alike: it comes out as it went in.
                if (!held_.empty() && sink(context, held_.data(), held_.size()) != 0) return fail(KODARIS_SINK_FAILED);
                // Nothing was converted, so both counts are 0, and the source is reported as 'a'
                // although a two-letter matrix may not name it as one.
                if (result) *result = {'a', settings_.destinationLetter, 0, 0};
                return KODARIS_OK;
            }
            const StandardId source = detected.standard;
            settings_.pass.source = source;
            settings_.sourceLetter = letterOf(source);
            if (source == D_STANDARD || source == WIN_EE || source == ISO_8859_2)
                settings_.pass.sourceTable = builtInTable(source);
            // The engine is built from pass as it stands now, so source and sourceTable must be
            // filled in first.
            engine_.emplace(settings_.pass);
            std::vector<std::uint8_t> text;
            // The swap empties held_, and the text's memory is released at the end of this block,
            // before the last partial block is converted.
            text.swap(held_);
            if (const int status = take(text.data(), text.size(), sink, context)) return fail(status);
        }
        // take converts full blocks only; the rest is converted here, before the engine is told
        // that the text is over.
        if (filled_ > 0)
            if (const int status = convertBlock(sink, context)) return fail(status);
        // The engine may still hold output when the input ends. It gets the counters as well, so
        // the result is filled in only after this call.
        const std::size_t n = engine_->finish(output_.data(), counters_);
        if (const int status = put(n, sink, context)) return fail(status);
        if (result) {
            result->source = settings_.sourceLetter;
            result->destination = settings_.destinationLetter;
            result->changes = counters_.changes;
            result->replacements = counters_.replacements;
        }
        // Replacements are no failure: all output has been delivered by now, and status_ stays
        // KODARIS_OK.
        return counters_.replacements > 0 ? KODARIS_REPLACED : KODARIS_OK;
    }

private:
    int fail(int status) {
        status_ = status;
        return status;
    }

    int take(const std::uint8_t* bytes, std::size_t count, kodaris_sink sink, void* context) {
        while (count > 0) {
            // With room for 10 bytes and 25 arriving, 10 complete the block, it is converted, and
            // the other 15 go on to the next. Where a block ends thus depends on the position in
            // the text, not on how the caller cuts it.
            const std::size_t n = std::min(count, INPUT_BLOCK_SIZE - filled_);
            std::memcpy(input_.data() + filled_, bytes, n);
            filled_ += n;
            bytes += n;
            count -= n;
            if (filled_ == INPUT_BLOCK_SIZE)
                if (const int status = convertBlock(sink, context)) return status;
        }
        return KODARIS_OK;
    }

    int convertBlock(kodaris_sink sink, void* context) {
        const std::size_t n = engine_->convert(input_.data(), filled_, output_.data(), markers_, counters_);
        counters_.bytesRead += filled_;
        // Cleared before the sink is called, so the block is spent even when put fails; take
        // relies on the 0 to find room for more.
        filled_ = 0;
        return put(n, sink, context);
    }

    int put(std::size_t n, kodaris_sink sink, void* context) {
        // An empty piece is not passed on. What the sink gets here lies in output_, which the next
        // block overwrites, so it must use or copy the bytes before it returns.
        if (n == 0) return KODARIS_OK;
        return sink(context, output_.data(), n) == 0 ? KODARIS_OK : KODARIS_SINK_FAILED;
    }

    Settings settings_;
    // One marker state for the whole text, handed to the engine with every block.
    MarkerState markers_;
    std::optional<BlockConverter> engine_;
    std::vector<std::uint8_t> input_;
    std::size_t filled_ = 0;
    std::vector<std::uint8_t> output_;
    // With the source to be detected: the whole text.
    std::vector<std::uint8_t> held_;
    PassCounters counters_;
    int status_ = KODARIS_OK;
    bool finished_ = false;
};

namespace {

// Output gathered for kodaris_convert, in memory the caller frees with
// kodaris_free.
struct Gathered {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
};

int gather(void* context, const void* bytes, std::size_t len) {
    Gathered& out = *static_cast<Gathered*>(context);
    if (out.length + len > out.capacity) {
        // Doubling keeps reallocations few: with 20 of 26 bytes used, 10 more need 30, and max(52,
        // 30) makes the capacity 52. A piece that doubling cannot hold gets exactly the room it
        // needs.
        const std::size_t capacity = std::max(out.capacity * 2, out.length + len);
        void* grown = std::realloc(out.bytes, capacity);
        // realloc leaves the old block alone when it fails, so out.bytes still points to it and
        // kodaris_convert_tables can free it.
        if (!grown) return 1;
        out.bytes = static_cast<std::uint8_t*>(grown);
        out.capacity = capacity;
    }
    std::memcpy(out.bytes + out.length, bytes, len);
    out.length += len;
    return 0;
}

// No exception may pass through the extern "C" functions into a C caller, so the calls that reach
// the engine run in here. The call's own status comes back unchanged.
template <typename Call>
int guarded(Call call) {
    try {
        return call();
    } catch (...) {
        // The engine throws only when memory runs out.
        return KODARIS_NO_MEMORY;
    }
}

}  // namespace

}  // namespace kodaris::library

struct kodaris_converter {
    kodaris::library::Stream stream;
};

using kodaris::library::Gathered;
using kodaris::library::guarded;
using kodaris::library::Settings;
using kodaris::library::Stream;
using kodaris::library::Tables;

extern "C" {

int kodaris_open_tables(kodaris_converter** conv, const char* matrix, unsigned flags, const kodaris_user_table* tables,
                        size_t count) {
    if (!conv) return KODARIS_BAD_ARGUMENT;
    *conv = nullptr;
    // *conv stays null unless the status is KODARIS_OK, even when new throws, so it can be given
    // to kodaris_close in either case.
    return guarded([&] {
        Settings settings;
        if (const int status = kodaris::library::readSettings(matrix, flags, Tables(tables, count), settings))
            return status;
        *conv = new kodaris_converter{Stream(settings)};
        // The cast gives both returns the type int; a lambda without a stated return type may not
        // mix types.
        return static_cast<int>(KODARIS_OK);
    });
}

int kodaris_open(kodaris_converter** conv, const char* matrix, unsigned flags) {
    return kodaris_open_tables(conv, matrix, flags, nullptr, 0);
}

int kodaris_write(kodaris_converter* conv, const void* in, size_t len, kodaris_sink sink, void* context) {
    // A null `in` is accepted with a length of 0. The sink is required even where the text is only
    // held for detection.
    if (!conv || !sink || (!in && len > 0)) return KODARIS_BAD_ARGUMENT;
    return guarded([&] { return conv->stream.write(static_cast<const std::uint8_t*>(in), len, sink, context); });
}

int kodaris_finish(kodaris_converter* conv, kodaris_sink sink, void* context, kodaris_result* result) {
    // `result` may be null; on a failing status it is left as it was.
    if (!conv || !sink) return KODARIS_BAD_ARGUMENT;
    return guarded([&] { return conv->stream.finish(sink, context, result); });
}

void kodaris_close(kodaris_converter* conv) {
    // Does not finish the text: input short of a full block is dropped. Null is accepted, as
    // delete ignores it.
    delete conv;
}

int kodaris_convert_tables(const char* matrix, unsigned flags, const kodaris_user_table* tables, size_t count,
                           const void* in, size_t in_len, void** out, size_t* out_len, kodaris_result* result) {
    if (!out || !out_len || (!in && in_len > 0)) return KODARIS_BAD_ARGUMENT;
    *out = nullptr;
    *out_len = 0;
    kodaris_converter* conv = nullptr;
    if (const int status = kodaris_open_tables(&conv, matrix, flags, tables, count)) return status;
    Gathered gathered;
    // Text into UTF-8 grows; most other text stays as long as it was.
    gathered.capacity = in_len + 16;
    gathered.bytes = static_cast<std::uint8_t*>(std::malloc(gathered.capacity));
    int status = gathered.bytes ? KODARIS_OK : KODARIS_NO_MEMORY;
    if (status == KODARIS_OK) status = kodaris_write(conv, in, in_len, kodaris::library::gather, &gathered);
    if (status == KODARIS_OK) status = kodaris_finish(conv, kodaris::library::gather, &gathered, result);
    // Closed whatever the status, and before the output is handed on: that lives in `gathered`,
    // not in the converter.
    kodaris_close(conv);
    // gather fails only when realloc does, so a failed sink means lack of memory here.
    if (status == KODARIS_SINK_FAILED) status = KODARIS_NO_MEMORY;
    // KODARIS_REPLACED counts as success: the caller gets the buffer and must release it. With any
    // other status *out stays null and *out_len 0.
    if (status != KODARIS_OK && status != KODARIS_REPLACED) {
        std::free(gathered.bytes);
        return status;
    }
    *out = gathered.bytes;
    *out_len = gathered.length;
    return status;
}

int kodaris_convert(const char* matrix, unsigned flags, const void* in, size_t in_len, void** out, size_t* out_len,
                    kodaris_result* result) {
    return kodaris_convert_tables(matrix, flags, nullptr, 0, in, in_len, out, out_len, result);
}

void kodaris_free(void* p) {
    // The output came from malloc or realloc, so it must go back through free; delete on it would
    // be undefined.
    std::free(p);
}

int kodaris_detect(const void* data, size_t len, char* letter) {
    if (!letter || (!data && len > 0)) return KODARIS_BAD_ARGUMENT;
    *letter = 0;
    return guarded([&] {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Scans the caller's bytes where they are, without a converter. A text that decides
        // nothing but is plain ASCII is reported as 'a', just as Stream::finish reports it.
        const kodaris::DetectionResult detected = kodaris::library::detectSource(bytes, len);
        if (detected.status == kodaris::DetectionStatus::DECIDED) {
            *letter = kodaris::library::letterOf(detected.standard);
        } else {
            if (!detected.plainAscii) return static_cast<int>(KODARIS_NOT_DETECTED);
            *letter = 'a';
        }
        return static_cast<int>(KODARIS_OK);
    });
}

const char* kodaris_status_text(int status) {
    // The strings are literals: the caller must not free them, and they stay valid. An unknown
    // number gets a text too, so the result is never null.
    switch (status) {
        case KODARIS_OK:
            return "converted";
        case KODARIS_BAD_MATRIX:
            return "the matrix names no standard, or more than two";
        case KODARIS_ASCII_SOURCE:
            return "ASCII cannot be a source";
        case KODARIS_NOT_DETECTED:
            return "the source standard could not be detected";
        case KODARIS_NO_SOURCE_TABLE:
            return "no table was given for the user-defined source standard";
        case KODARIS_BAD_SOURCE_TABLE:
            return "the user-defined source standard holds no table line, or too long a line";
        case KODARIS_NO_DESTINATION_TABLE:
            return "no table was given for the user-defined destination standard";
        case KODARIS_BAD_DESTINATION_TABLE:
            return "the user-defined destination standard holds no table line, or too long a line";
        case KODARIS_REPLACED:
            return "converted, with characters the destination cannot hold replaced";
        case KODARIS_NO_MEMORY:
            return "out of memory";
        case KODARIS_SINK_FAILED:
            return "the output could not be taken";
        case KODARIS_BAD_ARGUMENT:
            return "invalid argument";
        case KODARIS_NOT_SUPPORTED:
            return "not supported in this build";
        default:
            return "unknown status";
    }
}

const char* kodaris_version(void) {
    return KODARIS_VERSION;
}

}  // extern "C"
