/*
 * Replaces the two batch files in steps that can be taken back. Each step installBatchFile
 * completes goes into the InstallUndo passed to it, and a failure comes back as a BatchWrite value
 * that installBatchFiles turns into fail(). That walks the list backwards, prints the message and
 * leaves by throwing InstallerExit. Both batch files share one list with whatever the caller
 * recorded before, so a failure at DECOMP.BAT also takes back the finished COMP.BAT.
 */
#include "installer/install_undo.h"

#include <utility>

#include "installer/installer.h"

namespace ugradik {

void InstallUndo::renamed(std::string from, std::string to) {
    changes_.push_back({Kind::RENAMED, std::move(from), std::move(to)});
}

void InstallUndo::created(std::string name) {
    changes_.push_back({Kind::CREATED, std::move(name), {}});
}

void InstallUndo::overwritten(std::string name, std::string bytes) {
    changes_.push_back({Kind::OVERWRITTEN, std::move(name), std::move(bytes)});
}

void InstallUndo::undo() {
    // Newest first, because later changes build on earlier ones: after COMP.BAT became COMP.OLD
    // and a new COMP.BAT was created, the new file must be deleted before the old one can have its
    // name back.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        switch (it->kind) {
            case Kind::RENAMED:
                host_.rename(it->other, it->name);
                break;
            case Kind::CREATED:
                host_.remove(it->name);
                break;
            case Kind::OVERWRITTEN:
                if (auto file = host_.createReadWrite(it->name)) {
                    file->write(it->other.data(), it->other.size());
                    file->close();
                }
                break;
        }
    }
    // An emptied list makes a second call do nothing, instead of renaming or deleting again.
    changes_.clear();
}

void InstallUndo::fail(std::string_view message) {
    undo();
    refuseInstall(host_, message);
}

void refuseInstall(host::Host& host, std::string_view message) {
    host.write(message);
    host.write('\n');
    throw InstallerExit{1};
}

std::string storedName(host::Host& host, std::string_view name) {
    std::string found;
    for (const host::DirEntry& entry : host.findFiles(name, host::ATTR_READ_ONLY | host::ATTR_HIDDEN)) {
        if (entry.attributes & host::ATTR_DIRECTORY) continue;
        // An exact spelling wins over the first match, which matters where the host keeps names
        // differing only in case. Such a match has no directory part, so it can be returned as it
        // is.
        if (entry.name == name) return entry.name;
        if (found.empty()) found = entry.name;
    }
    if (found.empty()) return std::string(name);
    // Keep the directory part of the name; only the last part was searched.
    std::size_t cut = name.find_last_of("\\/:");
    // For "C:\BW\COMP.BAT" the last separator is at 5, so six characters, "C:\BW\", are kept and
    // the found "Comp.bat" is put behind them.
    std::string stored = cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
    return stored + found;
}

std::optional<std::string> readWholeFile(host::Host& host, std::string_view name) {
    auto file = host.openRead(name);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        long got = file->read(buffer, sizeof buffer);
        // A read error gives none, while an empty file gives an empty string; callers must keep
        // the two apart.
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    file->close();
    return bytes;
}

namespace {

constexpr std::string_view CANNOT_CREATE_COMP = "*** Ne mogu kreirati datoteku COMP.BAT! ***";
constexpr std::string_view CANNOT_CREATE_DECOMP = "*** Ne mogu kreirati datoteku DECOMP.BAT! ***";
constexpr std::string_view CANNOT_WRITE_COMP = "*** Greska pri pisanju u COMP.BAT ***";
constexpr std::string_view CANNOT_WRITE_DECOMP = "*** Greska pri pisanju u DECOMP.BAT ***";

enum class BatchWrite { WRITTEN, CREATE_FAILED, WRITE_FAILED };

BatchWrite installBatchFile(host::Host& host, InstallUndo& undo, std::string_view batchName,
                            std::string_view backupName, std::string_view text) {
    // Taken before the backup step, since afterwards the old spelling can no longer be looked up
    // under this name.
    std::string oldName = storedName(host, batchName);
    bool batchExisted = host.exists(batchName);
    bool backupExisted = host.exists(backupName);
    backupBatchFile(host, batchName, backupName);
    // backupBatchFile returns nothing, so the rename is inferred from which names exist before and
    // after it. Only a rename that really took place may be recorded, or undo would move a
    // COMP.OLD that was there already.
    if (batchExisted && !backupExisted && !host.exists(batchName) && host.exists(backupName)) {
        undo.renamed(oldName, std::string(backupName));
    }

    // With the backup name taken, the batch file that is there now gets
    // overwritten: keep its bytes so that a failure can give them back.
    std::optional<std::string> previous;
    bool overwriting = host.exists(batchName);
    if (overwriting) previous = readWholeFile(host, batchName);

    auto writer = host.createText(batchName);
    if (!writer) return BatchWrite::CREATE_FAILED;
    // Recorded before the text is written, so that a file left half-written by a failure is
    // deleted or refilled too.
    if (!overwriting) {
        undo.created(std::string(batchName));
    } else if (previous) {
        undo.overwritten(storedName(host, batchName), std::move(*previous));
    }
    bool ok = writer->write(text);
    // close() stands first so that it runs even after a failed write; its own failure counts as a
    // write failure.
    ok = writer->close() && ok;
    return ok ? BatchWrite::WRITTEN : BatchWrite::WRITE_FAILED;
}

}  // namespace

void installBatchFiles(host::Host& host, InstallUndo& undo, std::string_view compText, std::string_view decompText) {
    switch (installBatchFile(host, undo, "COMP.BAT", "COMP.OLD", compText)) {
        case BatchWrite::WRITTEN:
            break;
        case BatchWrite::CREATE_FAILED:
            // fail() does not return, so no case here runs on into the next.
            undo.fail(CANNOT_CREATE_COMP);
        case BatchWrite::WRITE_FAILED:
            undo.fail(CANNOT_WRITE_COMP);
    }
    switch (installBatchFile(host, undo, "DECOMP.BAT", "DECOMP.OLD", decompText)) {
        case BatchWrite::WRITTEN:
            break;
        case BatchWrite::CREATE_FAILED:
            undo.fail(CANNOT_CREATE_DECOMP);
        case BatchWrite::WRITE_FAILED:
            undo.fail(CANNOT_WRITE_DECOMP);
    }
}

}  // namespace ugradik
