#include "installer/undo_journal.h"

#include <array>
#include <charconv>
#include <utility>

#include "installer/menus.h"
#include "platform/dos_names.h"

namespace ugradik {
namespace {

constexpr std::string_view FORMAT_LINE = "UGRADIK.JNL 1\n";
constexpr std::string_view END_WORD = "END";
constexpr char BLANK = ' ';
constexpr char COLON = ':';
constexpr char LINE_END = '\n';

struct KindWord {
    StepKind kind;
    std::string_view word;
    bool hasOther;
};
constexpr std::array<KindWord, 4> KIND_WORDS = {{
    {StepKind::RENAME, "RENAME", true},
    {StepKind::CREATE, "CREATE", false},
    {StepKind::REPLACE, "REPLACE", true},
    {StepKind::DELETE, "DELETE", true},
}};

const KindWord& wordOf(StepKind kind) {
    for (const KindWord& entry : KIND_WORDS) {
        if (entry.kind == kind) return entry;
    }
    return KIND_WORDS[0];
}

void appendField(std::string& out, std::string_view field) {
    out += BLANK;
    out += std::to_string(field.size());
    out += COLON;
    out += field;
}

// Reads the journal from the front; every read that does not find what the
// format asks for leaves the reader failed.
struct Reader {
    std::string_view rest;
    bool ok = true;

    bool take(std::string_view expected) {
        ok = ok && rest.starts_with(expected);
        if (ok) rest.remove_prefix(expected.size());
        return ok;
    }
    std::string_view word() {
        const std::size_t end = rest.find_first_of(" \n");
        if (!ok || end == std::string_view::npos) {
            ok = false;
            return {};
        }
        const std::string_view found = rest.substr(0, end);
        rest.remove_prefix(end);
        return found;
    }
    std::optional<std::size_t> number(char after) {
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        ok = ok && error == std::errc() && end != rest.data();
        if (ok) rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (!take(std::string_view(&after, 1))) return std::nullopt;
        return value;
    }
    std::string field() {
        take(std::string_view(&BLANK, 1));
        const std::optional<std::size_t> length = number(COLON);
        ok = ok && length && *length <= rest.size();
        if (!ok) return {};
        std::string bytes(rest.substr(0, *length));
        rest.remove_prefix(*length);
        return bytes;
    }
};

bool sameName(std::string_view a, std::string_view b) {
    return host::dos::equalsIgnoringAsciiCase(a, b);
}

std::optional<std::string> readAll(host::Files& files, std::string_view name) {
    auto file = files.openRead(name);
    if (!file) return std::nullopt;
    return host::readWhole(*file);
}

// The file `name` with exactly `bytes`, written only when it has others.
bool makeHold(host::Files& files, std::string_view name, std::string_view bytes) {
    if (files.exists(name) && readAll(files, name) == bytes) return true;
    auto file = files.createReadWrite(name);
    if (!file) return false;
    const bool written = host::writeAll(*file, bytes);
    return file->close() && written;
}

// The name a CREATE reuses after an earlier RENAME moved its file aside.
std::optional<std::string_view> movedAsideTo(const JournalSteps& steps, std::size_t before, std::string_view name) {
    for (std::size_t i = 0; i < before; ++i) {
        if (steps[i].kind == StepKind::RENAME && sameName(steps[i].name, name)) return steps[i].other;
    }
    return std::nullopt;
}

bool undo(host::Files& files, const JournalSteps& steps, std::size_t index) {
    const JournalStep& step = steps[index];
    switch (step.kind) {
        case StepKind::RENAME:
            // The source was there when the flow began, and the flow takes it
            // away only by this rename: a missing source with the target
            // present is the file itself under its new name.
            if (files.exists(step.name) || !files.exists(step.other)) return true;
            return files.rename(step.other, step.name);
        case StepKind::CREATE:
            // A file the flow put in the place of one it moved aside is its
            // own only while the moved one still goes by its other name.
            if (const auto aside = movedAsideTo(steps, index, step.name); aside && !files.exists(*aside)) return true;
            return !files.exists(step.name) || files.remove(step.name);
        case StepKind::REPLACE:
        case StepKind::DELETE:
            return makeHold(files, step.name, step.other);
    }
    return false;
}

}  // namespace

std::string encodeJournal(const JournalSteps& steps) {
    std::string out(FORMAT_LINE);
    for (const JournalStep& step : steps) {
        const KindWord& kind = wordOf(step.kind);
        out += kind.word;
        appendField(out, step.name);
        if (kind.hasOther) appendField(out, step.other);
        out += LINE_END;
    }
    out += END_WORD;
    out += BLANK;
    out += std::to_string(steps.size());
    out += LINE_END;
    return out;
}

std::optional<JournalSteps> decodeJournal(std::string_view bytes) {
    Reader reader{bytes};
    reader.take(FORMAT_LINE);
    JournalSteps steps;
    while (reader.ok) {
        const std::string_view word = reader.word();
        if (word == END_WORD) {
            reader.take(std::string_view(&BLANK, 1));
            const std::optional<std::size_t> count = reader.number(LINE_END);
            if (!reader.ok || !count || *count != steps.size() || !reader.rest.empty()) return std::nullopt;
            return steps;
        }
        const KindWord* kind = nullptr;
        for (const KindWord& entry : KIND_WORDS) {
            if (entry.word == word) kind = &entry;
        }
        if (!kind) return std::nullopt;
        JournalStep step{kind->kind, reader.field(), {}};
        if (kind->hasOther) step.other = reader.field();
        reader.take(std::string_view(&LINE_END, 1));
        steps.push_back(std::move(step));
    }
    return std::nullopt;
}

bool rollBack(host::Files& files, const JournalSteps& steps) {
    for (std::size_t i = steps.size(); i-- > 0;) {
        if (!undo(files, steps, i)) return false;
    }
    return true;
}

void UndoJournal::renames(std::string from, std::string to) {
    steps_.push_back({StepKind::RENAME, std::move(from), std::move(to)});
}

void UndoJournal::creates(std::string name) {
    steps_.push_back({StepKind::CREATE, std::move(name), {}});
}

bool UndoJournal::overwrites(std::string name) {
    std::optional<std::string> bytes = bytesOf(name);
    if (!bytes) return false;
    steps_.push_back({StepKind::REPLACE, std::move(name), std::move(*bytes)});
    return true;
}

bool UndoJournal::deletes(std::string name) {
    std::optional<std::string> bytes = bytesOf(name);
    if (!bytes) return false;
    steps_.push_back({StepKind::DELETE, std::move(name), std::move(*bytes)});
    return true;
}

std::optional<std::string> UndoJournal::bytesOf(std::string_view name) {
    return readAll(files_, name);
}

bool UndoJournal::begin() {
    auto file = files_.createReadWrite(JOURNAL_NAME);
    if (!file) return false;
    bool written = host::writeAll(*file, encodeJournal(steps_));
    written = file->close() && written;
    if (!written) {
        files_.remove(JOURNAL_NAME);
        return false;
    }
    begun_ = true;
    return true;
}

void UndoJournal::finish() {
    if (begun_) files_.remove(JOURNAL_NAME);
    begun_ = false;
}

void UndoJournal::fail(host::Console& console, std::string_view message) {
    if (rollBack(files_, steps_)) finish();
    failRun(console, message);
}

Recovery recoverInterruptedFlow(host::Files& files) {
    if (!files.exists(JOURNAL_NAME)) return Recovery::NONE;
    const std::optional<std::string> bytes = readAll(files, JOURNAL_NAME);
    if (!bytes) return Recovery::FAILED;
    const std::optional<JournalSteps> steps = decodeJournal(*bytes);
    // Cut off while it was written: its flow had changed nothing yet.
    if (!steps) return files.remove(JOURNAL_NAME) ? Recovery::NONE : Recovery::FAILED;
    if (!rollBack(files, *steps) || !files.remove(JOURNAL_NAME)) return Recovery::FAILED;
    return Recovery::ROLLED_BACK;
}

std::string storedName(host::Directories& directories, std::string_view name) {
    std::string found;
    for (const host::DirEntry& entry : directories.findFiles(name, host::ATTR_READ_ONLY | host::ATTR_HIDDEN)) {
        if (entry.attributes & host::ATTR_DIRECTORY) continue;
        if (entry.name == name) return entry.name;
        if (found.empty()) found = entry.name;
    }
    if (found.empty()) return std::string(name);
    // Only the last part was searched; the directory part stays as given.
    return std::string(host::dos::directoryPart(name)) + found;
}

}  // namespace ugradik
