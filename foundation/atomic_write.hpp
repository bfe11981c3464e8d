// Writing a whole file safely: the bytes go to a fresh temporary file in the target's folder, are
// flushed to the disk and then renamed over the target, so a reader never sees half a file and a
// failed write leaves the old file whole.
#pragma once

#include <string>
#include <string_view>

// What becomes of a symbolic link at the path written.
enum class LinkPolicy {
    replace,  // the link itself is replaced by the new file (as a rename does); its target is untouched
    follow,   // the link is followed (through a chain of links) and its target is written; the link stays
};

// Writes `bytes` as the whole content of the file at `path`, created or replaced.
//  - A symbolic link at `path` is replaced by the new file, so that a link planted beside the file
//    (in a shared folder) never makes the write land on another file; with LinkPolicy::follow (a
//    file of the user's own, such as the settings) its target is written instead.
//  - An existing file keeps its permission bits (and, where the process may set them, its owner and
//    group); a new file gets the usual mode 0666 under the process's umask.
//  - A read-only target (no write permission bit, or not writable by this process) is refused and
//    left untouched; so is a target that is not a regular file (a folder, a device, a FIFO).
//  - The temporary file is made with mkstemp beside the target, written fully, flushed with fsync,
//    and removed again when anything fails. While it exists, the termination signals (SIGTERM,
//    SIGINT, SIGHUP) wait in the writing thread: a run ended from outside leaves no temporary file
//    behind, the signal taking effect as soon as the file is in place (see install_termination_handlers).
// Returns 0 when written; otherwise an errno value (EACCES for a read-only target) and `why` holds a
// short English reason for the log. Never throws; the caller shows its own error message.
int write_file_atomic(const std::string& path, std::string_view bytes, std::string& why,
                      LinkPolicy links = LinkPolicy::replace);

// Sees that the termination signals (SIGTERM, SIGINT, SIGHUP) end the process on its main thread
// only, with their usual effect: one that reaches another thread (a worker of the check, a library's
// thread) is handed on to the main thread. So a signal that arrives while the main thread writes a
// file through write_file_atomic ends the program once that file is in place, never in the middle.
// Called once at the start of the program, on its main thread.
void install_termination_handlers();
