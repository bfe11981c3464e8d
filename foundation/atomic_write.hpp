// Writing files safely. Every file the program writes goes through here: a whole file through
// write_file_atomic (a temporary beside the target, renamed over it), a file that grows (a log, a
// trace, a debug listing) through OutputStream. Both
//  - never write through a link: what they write is a new file put in the name's place (a temporary
//    beside it renamed over it), so a symbolic link at the path is replaced, its target left as it is,
//    and another name of the file there (a hard link) keeps what it held;
//  - never write over a file the run's account holds as something else (foundation/file_account.hpp):
//    an input the run reads, or another output of the run; the refusal says what the file is;
//  - note what they wrote in the account, with what it is.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/file_account.hpp"

// What becomes of a symbolic link at the path written.
enum class LinkPolicy {
    replace,  // the link itself is replaced by the new file (as a rename does); its target is untouched
    follow,   // the link is followed (through a chain of links) and its target is written; the link stays
};

// What a write makes: what the file is to the run and, for an output of one flight, the flight file's
// name (without its folder). A write replaces a file the account holds only when it holds it as this
// same output (the settings file rewritten, the summary of the same flight written again).
// For an output of a fixed name (the log, the debug listings), `own` tells whether the start of a file
// is an earlier output of its kind: a file at the name that is not (a user's notes) is kept, and the
// output takes the first numbered name beside it that is free or its own (name_2.ext, name_3.ext, ...).
using OwnOutputTest = bool (*)(std::string_view head);
struct WriteAs {
    FileUse use = FileUse::output;
    std::string flight;
    OwnOutputTest own = nullptr;
    // Whether a file (or a link, or anything) at the path is kept: the write is then refused with
    // EEXIST, and the new file takes the name only while nothing holds it (never replacing what
    // another writer put there meanwhile).
    bool keep_existing = false;
};

// Writes `bytes` as the whole content of the file at `path`, created or replaced.
//  - A symbolic link at `path` is replaced by the new file, so that a link planted beside the file
//    (in a shared folder) never makes the write land on another file; with LinkPolicy::follow (a
//    file of the user's own, such as the settings) its target is written instead.
//  - An existing file keeps its permission bits (and, where the process may set them, its owner and
//    group); a new file gets the usual mode 0666 under the process's umask.
//  - A read-only target (no write permission bit, or not writable by this process) is refused and
//    left untouched; so is a target that is not a regular file (a folder, a device, a FIFO).
//  - A target the run's account holds as another file (an input, another output) is refused with
//    EPERM and `why` "it is the airspace file of the run (<path>)"; the new file is noted as `as`.
//  - The temporary file is made beside the target, written fully, flushed with fsync, and removed
//    again when anything fails. While it exists, the termination signals (SIGTERM, SIGINT, SIGHUP)
//    wait in the writing thread: a run ended from outside leaves no temporary file behind, the signal
//    taking effect as soon as the file is in place (see install_termination_handlers). Its name tells
//    its writer: "." + the target's name + ".rg<pid>-<start>-<thread>-<n>.tmp", <start> the process's
//    start time (field 22 of /proc/<pid>/stat), so that a run killed outright (SIGKILL) leaves a
//    temporary the next writer in that folder recognises: the first write of a process in a folder
//    removes the temporaries of that pattern whose writer is gone (stale_temporary).
// Returns 0 when written; otherwise an errno value (EACCES for a read-only target) and `why` holds a
// short English reason for the log. Never throws; the caller shows its own error message.
int write_file_atomic(const std::string& path, std::string_view bytes, std::string& why,
                      LinkPolicy links = LinkPolicy::replace, const WriteAs& as = {});

// Whether the entry `name` of a folder is a temporary of write_file_atomic whose writer is gone (no
// process of that pid and start time runs now).
bool stale_temporary(std::string_view name);

// How a growing output starts.
enum class StreamStart {
    fresh,   // empty: made, or an existing file emptied
    append,  // what the file holds is kept, the new bytes go after it
};

// Where a growing output was opened.
struct OutputOpen {
    int fd = -1;          // the descriptor (close-on-exec), or -1
    int err = 0;          // when fd is -1: an errno value
    std::string why;      // and its reason in words
    std::string path;     // the file opened: the path asked for, or a numbered name beside it
    std::string kept;     // the path asked for, when it holds another file that is kept and the output
                          // takes `path` for the first time in this run (to be told once)
};
// Opens `path` for a growing output. The file written is never another name of a file: a fresh start
// makes a new file beside it (a temporary renamed over the name, its mode kept), so that a symbolic or
// hard link at the name keeps what it held; an append to a file with other hard links first puts a
// copy of it in its place. Refused when it is not a regular file or when the account holds it as
// another file (EPERM, why "it is ..."); with `as.own`, a file at the name that is no output of its
// kind is kept and a numbered name taken (OutputOpen::kept). The file is noted in the account as `as`.
OutputOpen open_output_placed(const std::string& path, StreamStart start, const WriteAs& as);
// A fresh growing output at `path` only, locked (flock, exclusive) against other runs before it takes
// the name: a file another run would open at that name is found locked.
OutputOpen open_locked_output(const std::string& path, const WriteAs& as);
// Why the file open at `fd` is no longer the file at `path` ("" while it is): "its folder <dir> was
// removed during the run", "it was removed during the run", "another file took its place during the
// run".
std::string gone_from_its_name(int fd, const std::string& path);
// The same for the file of identity `mine` (nothing: never gone).
std::string gone_from_its_name(const std::optional<FileId>& mine, const std::string& path);
// The identity of the file open at `fd`, just put at `path` by the caller, as the name tells it: the
// name's when it holds the same file number (a handle may not tell its volume: Wine tells none for a
// file renamed while it was open), else the descriptor's. Nothing when the descriptor cannot tell.
std::optional<FileId> identity_at_its_name(int fd, const std::string& path);
// The same, at `path` only: the descriptor, or -1 with err and why set.
int open_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why);
// The name an output takes when the file at `path` is another: "_<n>" before the last extension of its
// file name (ASP.txt: ASP_2.txt; Rangeguard.log: Rangeguard_2.log; a name without one: name_2).
std::string numbered_output_name(const std::string& path, int n);
// What is said of an output written under a numbered name: "the log is written as Rangeguard_2.log:
// Rangeguard.log holds another file and is kept as it was" (French with fr); when every numbered name
// up to _99 holds another file too, that the output is not written, naming the names kept.
std::string output_kept_text(const OutputOpen& o, FileUse use, bool fr);

// The name of the n-th backup of the file at `path`: path + ".bak" for n 1, then path + ".bak_2",
// ".bak_3", ...
std::string backup_name(const std::string& path, int n);
// A backup written: the path it took (with err 0), or an errno value and its reason.
struct BackupWrite {
    int err = 0;
    std::string why;
    std::string path;
};
// Writes `bytes` (the earlier content of the file at `path`) as a new backup beside it, under the
// first backup_name (n 1 to 99) that holds nothing. Whatever holds a name already (a backup the user
// made or copied there, an earlier backup, a link) is never replaced nor written through, so that
// the only copy of an original is never lost to a later save; a backup this run made of the file
// (held in the run's account) is the one kept: it holds the file as it was before the run first
// changed it, and the run makes no other. EEXIST when all 99 names are taken.
// Written like write_file_atomic writes, noted in the account as `use`.
BackupWrite write_backup(const std::string& path, std::string_view bytes, FileUse use);

// The same as a stdio stream ("wb", or "ab" to append), for writers of large binary files (grids,
// images) that write as they go; null with err and why set.
std::FILE* fopen_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why);

// A growing output (a log, a trace, a debug listing) opened through open_output. Each write goes
// whole or the stream is failed; the file is closed with the stream.
class OutputStream {
public:
    OutputStream() = default;
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    // 0, or an errno value with why() the reason.
    int open(const std::string& path, StreamStart start, const WriteAs& as = {});
    bool is_open() const { return fd_ >= 0; }
    // Writes the bytes whole; false (and nothing more is written) when they could not be.
    bool write(std::string_view bytes);
    // The text and a line feed.
    bool line(std::string_view text);
    // Closes the file; false when a write or the close failed.
    bool close();
    // The file opened (a numbered name when the one asked for holds another file).
    const std::string& path() const { return path_; }
    const std::string& why() const { return why_; }
    // When the name asked for holds another file, kept: what is to be said of it (output_kept_text);
    // "" otherwise, and when it was said already in this run.
    const std::string& kept_text() const { return kept_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string path_, why_, kept_;
};

// Sees that the termination signals (SIGTERM, SIGINT, SIGHUP) end the process on its main thread
// only, with their usual effect: one that reaches another thread (a worker of the check, a library's
// thread) is handed on to the main thread. So a signal that arrives while the main thread writes a
// file through write_file_atomic ends the program once that file is in place, never in the middle.
// Called once at the start of the program, on its main thread.
void install_termination_handlers();
