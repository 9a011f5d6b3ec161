#include "installer/undo_journal.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/dos_names.h"

namespace ugradik {
namespace {

constexpr std::string_view FORMAT_LINE = "UGRADIK.JNL 2\n";
constexpr std::string_view END_WORD = "END";
constexpr char BLANK = ' ';
constexpr char COLON = ':';
constexpr char LINE_END = '\n';
constexpr std::string_view HERE = ".";

// Every file a flow of this installer touches, and the only names a journal
// may give.
constexpr std::array<std::string_view, 11> OWN_FILES = {
    "CONFIG.MR",    "CONFIG.OLX", "CONFIG.OLD", "BWAVEDOS.CFG", "BWAVE200.CFG", "BWAVEDOS.OLD",
    "BWAVE200.OLD", "COMP.BAT",   "DECOMP.BAT", "COMP.OLD",     "DECOMP.OLD",
};

struct KindWord {
    StepKind kind;
    std::string_view word;
    bool hasOther;
    bool hasWritten;
    bool hasModel;
};
constexpr std::array<KindWord, 4> KIND_WORDS = {{
    {StepKind::RENAME, "RENAME", true, false, false},
    {StepKind::CREATE, "CREATE", false, true, false},
    {StepKind::REPLACE, "REPLACE", true, true, false},
    {StepKind::DELETE, "DELETE", true, false, true},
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
    std::optional<std::uint64_t> number(char after) {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        ok = ok && error == std::errc() && end != rest.data();
        if (ok) rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (!take(std::string_view(&after, 1))) return std::nullopt;
        return value;
    }
    std::string field() {
        take(std::string_view(&BLANK, 1));
        const std::optional<std::uint64_t> length = number(COLON);
        ok = ok && length && *length <= rest.size();
        if (!ok) return {};
        std::string bytes(rest.substr(0, *length));
        rest.remove_prefix(*length);
        return bytes;
    }
    std::uint64_t numberField() {
        const std::string text = field();
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        ok = ok && !text.empty() && error == std::errc() && end == text.data() + text.size();
        return value;
    }
};

bool sameName(std::string_view a, std::string_view b) {
    return host::dos::equalsIgnoringAsciiCase(a, b);
}

bool isOwnFile(std::string_view name) {
    for (const std::string_view own : OWN_FILES) {
        if (sameName(own, name)) return true;
    }
    return false;
}

// The bytes of a regular file no longer than `limit`; none for anything else.
std::optional<std::string> readBounded(host::Files& files, std::string_view name, std::size_t limit) {
    if (files.isLink(name)) return std::nullopt;
    auto file = files.openRead(name);
    if (!file) return std::nullopt;
    const long long length = file->length();
    if (length < 0 || static_cast<unsigned long long>(length) > limit) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    const long count = host::readUntilFull(*file, bytes.data(), bytes.size());
    if (count < 0 || static_cast<std::size_t>(count) > limit) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

// The file `name`, no link, holds what `fingerprint` says.
bool holdsWritten(host::Files& files, std::string_view name, const Fingerprint& fingerprint) {
    const std::optional<std::string> bytes = readBounded(files, name, JOURNAL_LIMIT);
    return bytes && fingerprintOf(*bytes) == fingerprint;
}

bool holdsBytes(host::Files& files, std::string_view name, std::string_view expected) {
    const std::optional<std::string> bytes = readBounded(files, name, JOURNAL_LIMIT);
    return bytes && *bytes == expected;
}

// `bytes` under `name`, complete or not at all, with the permissions of
// `model`; without one, as a plain new file.
bool putBack(host::Files& files, std::string_view name, std::string_view bytes, std::string_view model) {
    if (files.isLink(name)) return false;
    auto replacement = model.empty() ? files.createReplacement(name) : files.createReplacementLike(name, model);
    if (!replacement) return false;
    return host::writeAll(replacement->file(), bytes) && replacement->file().sync() && replacement->commit();
}

// The name a CREATE reuses after an earlier RENAME moved its file aside.
std::optional<std::string_view> movedAsideTo(const JournalSteps& steps, std::size_t before, std::string_view name) {
    for (std::size_t i = 0; i < before; ++i) {
        if (steps[i].kind == StepKind::RENAME && sameName(steps[i].name, name)) return steps[i].other;
    }
    return std::nullopt;
}

bool isPlainFile(host::Files& files, std::string_view name) {
    const std::optional<std::uint8_t> attributes = files.attributes(name);
    return attributes && !(*attributes & host::ATTR_DIRECTORY) && !files.isLink(name);
}

// Undoes one step; false when it cannot be. A file that is no longer what
// the flow left is kept, in `kept`.
bool undo(host::Files& files, const JournalSteps& steps, std::size_t index, std::vector<std::string>& kept) {
    const JournalStep& step = steps[index];
    switch (step.kind) {
        case StepKind::RENAME:
            // The source was there when the flow began, and the flow takes it
            // away only by this rename: a missing source with the target
            // present is the file itself under its new name. A source name
            // that reaches something else (a directory of another case)
            // cannot take it back.
            if (files.exists(step.name)) return isPlainFile(files, step.name) || !files.exists(step.other);
            if (!files.exists(step.other)) return true;
            if (!isPlainFile(files, step.other)) {
                kept.push_back(step.other);
                return true;
            }
            return files.rename(step.other, step.name);
        case StepKind::CREATE:
            // A file the flow put in the place of one it moved aside is its
            // own only while the moved one still goes by its other name.
            if (const auto aside = movedAsideTo(steps, index, step.name); aside && !files.exists(*aside)) return true;
            if (!files.exists(step.name)) return true;
            if (!isPlainFile(files, step.name)) return true;
            if (!holdsWritten(files, step.name, step.written)) {
                kept.push_back(step.name);
                return true;
            }
            return files.remove(step.name);
        case StepKind::REPLACE:
            if (!files.exists(step.name)) return putBack(files, step.name, step.other, {});
            if (!isPlainFile(files, step.name)) {
                kept.push_back(step.name);
                return true;
            }
            if (holdsBytes(files, step.name, step.other)) return true;
            if (!holdsWritten(files, step.name, step.written)) {
                kept.push_back(step.name);
                return true;
            }
            return putBack(files, step.name, step.other, step.name);
        case StepKind::DELETE:
            if (files.exists(step.name)) {
                if (!isPlainFile(files, step.name) || !holdsBytes(files, step.name, step.other)) {
                    kept.push_back(step.name);
                }
                return true;
            }
            return putBack(files, step.name, step.other, isPlainFile(files, step.model) ? step.model : "");
    }
    return false;
}

}  // namespace

// FNV-1a: enough to tell the flow's own bytes from a user's edit.
Fingerprint fingerprintOf(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return {bytes.size(), hash};
}

std::string encodeJournal(const JournalSteps& steps) {
    std::string out(FORMAT_LINE);
    for (const JournalStep& step : steps) {
        const KindWord& kind = wordOf(step.kind);
        out += kind.word;
        appendField(out, step.name);
        if (kind.hasOther) appendField(out, step.other);
        if (kind.hasWritten) {
            appendField(out, std::to_string(step.written.length));
            appendField(out, std::to_string(step.written.checksum));
        }
        if (kind.hasModel) appendField(out, step.model);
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
            const std::optional<std::uint64_t> count = reader.number(LINE_END);
            if (!reader.ok || !count || *count != steps.size() || !reader.rest.empty()) return std::nullopt;
            return steps;
        }
        const KindWord* kind = nullptr;
        for (const KindWord& entry : KIND_WORDS) {
            if (entry.word == word) kind = &entry;
        }
        if (!kind) return std::nullopt;
        JournalStep step{kind->kind, reader.field(), {}, {}, {}};
        if (kind->hasOther) step.other = reader.field();
        if (kind->hasWritten) {
            step.written.length = reader.numberField();
            step.written.checksum = reader.numberField();
        }
        if (kind->hasModel) step.model = reader.field();
        reader.take(std::string_view(&LINE_END, 1));
        if (reader.ok) steps.push_back(std::move(step));
    }
    return std::nullopt;
}

bool namesOnlyOwnFiles(const JournalSteps& steps) {
    for (const JournalStep& step : steps) {
        if (!isOwnFile(step.name)) return false;
        if (step.kind == StepKind::RENAME && !isOwnFile(step.other)) return false;
        if (step.kind == StepKind::DELETE && !step.model.empty() && !isOwnFile(step.model)) return false;
        // No flow writes more than a journal can hold.
        if (step.written.length > JOURNAL_LIMIT) return false;
    }
    return true;
}

RollBack rollBack(host::Files& files, const JournalSteps& steps) {
    RollBack result;
    for (std::size_t i = steps.size(); i-- > 0;) {
        if (!undo(files, steps, i, result.kept)) {
            result.done = false;
            break;
        }
    }
    files.syncDirectory(HERE);
    return result;
}

void UndoJournal::renames(std::string from, std::string to) {
    steps_.push_back({StepKind::RENAME, std::move(from), std::move(to), {}, {}});
}

void UndoJournal::creates(std::string name, std::string_view bytes) {
    steps_.push_back({StepKind::CREATE, std::move(name), {}, fingerprintOf(bytes), {}});
}

bool UndoJournal::overwrites(std::string name, std::string_view bytes) {
    std::optional<std::string> old = readBounded(files_, name, JOURNAL_LIMIT);
    if (!old) return false;
    steps_.push_back({StepKind::REPLACE, std::move(name), std::move(*old), fingerprintOf(bytes), {}});
    return true;
}

bool UndoJournal::deletes(std::string name, std::string model) {
    std::optional<std::string> old = readBounded(files_, name, JOURNAL_LIMIT);
    if (!old) return false;
    steps_.push_back({StepKind::DELETE, std::move(name), std::move(*old), {}, std::move(model)});
    return true;
}

bool UndoJournal::begin() {
    const std::string bytes = encodeJournal(steps_);
    if (bytes.size() > JOURNAL_LIMIT || files_.exists(JOURNAL_NAME)) return false;
    // Private: it holds the configuration, which may hold a password.
    auto replacement = files_.createReplacementLike(JOURNAL_NAME, {});
    if (!replacement || !host::writeAll(replacement->file(), bytes) || !replacement->file().sync() ||
        !replacement->commit()) {
        return false;
    }
    if (!files_.syncDirectory(HERE)) {
        files_.remove(JOURNAL_NAME);
        return false;
    }
    begun_ = true;
    return true;
}

bool UndoJournal::finish() {
    if (!begun_) return true;
    // A journal gone before the changes are on disk could leave them half done.
    if (!files_.syncDirectory(HERE) || !files_.remove(JOURNAL_NAME)) return false;
    begun_ = false;
    files_.syncDirectory(HERE);
    return true;
}

RollBack UndoJournal::undo() {
    if (!begun_) return {};
    RollBack result = rollBack(files_, steps_);
    if (result.done) result.done = finish();
    return result;
}

Recovery recoverInterruptedFlow(host::Files& files) {
    if (!files.exists(JOURNAL_NAME)) return {};
    if (files.isLink(JOURNAL_NAME) || !files.ownedByUser(JOURNAL_NAME)) return {Recovery::REFUSED, {}};
    const std::optional<std::string> bytes = readBounded(files, JOURNAL_NAME, JOURNAL_LIMIT);
    if (!bytes) return {Recovery::REFUSED, {}};
    // Written whole or not at all, so one that does not read is not ours.
    const std::optional<JournalSteps> steps = decodeJournal(*bytes);
    if (!steps || !namesOnlyOwnFiles(*steps)) return {Recovery::REFUSED, {}};
    RollBack result = rollBack(files, *steps);
    if (!result.done || !files.remove(JOURNAL_NAME)) return {Recovery::FAILED, std::move(result.kept)};
    files.syncDirectory(HERE);
    return {Recovery::ROLLED_BACK, std::move(result.kept)};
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

bool nameIsShared(host::Directories& directories, std::string_view name) {
    if (name.empty()) return false;
    // A name without a wildcard finds one entry only: its last letter as a
    // wildcard finds every spelling.
    std::string pattern(name);
    pattern.back() = '?';
    std::size_t answering = 0;
    for (const host::DirEntry& entry : directories.findFiles(
             pattern, host::ATTR_READ_ONLY | host::ATTR_HIDDEN | host::ATTR_SYSTEM | host::ATTR_DIRECTORY)) {
        if (sameName(entry.name, host::dos::lastPart(name))) ++answering;
    }
    return answering > 1;
}

}  // namespace ugradik
