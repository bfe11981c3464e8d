#include "foundation/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/platform/files.hpp"
#include "foundation/platform/path_separators.hpp"
#include "shared/app_records.hpp"

namespace {

std::string err_text(int e) { return std::strerror(e); }

std::string folder_of(const std::string& p) { return std::string(path_parent(p)); }

// Follows symbolic links from `path` to the file they finally name (which need not exist). False
// with errno set on a loop or an unreadable link.
bool resolve_links(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        const std::optional<FileInfo> st = link_info(path);
        if (!st || st->kind != FileKind::link) return true;
        const std::optional<std::string> target = read_link(path);
        if (!target) return false;
        if (target->empty()) {
            errno = ENOENT;
            return false;
        }
        path = is_absolute_path(*target) ? *target : folder_of(path) + "/" + *target;
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, std::string_view bytes) { return write_all_descriptor(fd, bytes.data(), bytes.size()); }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr std::string_view kTmpMark = ".rg";
constexpr std::string_view kTmpEnd = ".tmp";

// Splits a temporary's name: its writer's pid and start time; false for a name of another pattern.
bool temporary_writer(std::string_view name, long& pid, std::string& start) {
    if (name.size() < 2 || name.front() != '.' || name.size() <= kTmpEnd.size() ||
        name.substr(name.size() - kTmpEnd.size()) != kTmpEnd)
        return false;
    const std::string_view stem = name.substr(0, name.size() - kTmpEnd.size());
    const std::size_t mark = stem.rfind(kTmpMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view tail = stem.substr(mark + kTmpMark.size());
    std::string_view part[4];
    for (int k = 0; k < 4; ++k) {
        const std::size_t dash = k < 3 ? tail.find('-') : tail.size();
        if (dash == std::string_view::npos) return false;
        part[k] = tail.substr(0, dash);
        if (!all_digits(part[k])) return false;
        tail = k < 3 ? tail.substr(dash + 1) : std::string_view();
    }
    if (part[0].size() > 9) return false;
    pid = std::stol(std::string(part[0]));
    start = std::string(part[1]);
    return true;
}

// Removes, in `dir`, the temporaries of write_file_atomic whose writer is gone: regular files of this
// user only, never a link.
void remove_stale_temporaries(const std::string& dir) {
    for (const std::string& name : folder_names(dir)) {
        if (!stale_temporary(name)) continue;
        const std::string p = dir + "/" + name;
        const std::optional<FileInfo> st = link_info(p);
        if (st && st->kind == FileKind::regular && st->owned) remove_file(p);
    }
}

}  // namespace

void install_termination_handlers() { install_termination_signal_handlers(); }

bool stale_temporary(std::string_view name) {
    long pid = 0;
    std::string start;
    if (!temporary_writer(name, pid, start)) return false;
    if (pid <= 0) return true;
    const std::string now = process_start_mark(pid);
    return now.empty() || now != start;
}

namespace {

// A temporary file beside `path` (in its folder `dir`), of the pattern stale_temporary knows, made with
// O_EXCL and mode 0600: its descriptor and name, or -1 with errno set. The first make of a process in
// a folder removes the temporaries that writers which are gone left there.
int make_temporary(const std::string& dir, const std::string& name, std::string& tmpname) {
    if (account_first_visit(dir)) remove_stale_temporaries(dir);
    const std::string stem = dir + "/." + name + std::string(kTmpMark) + std::to_string(process_id()) + "-" +
                             process_start_mark(process_id()) + "-" + std::to_string(thread_number()) + "-";
    OpenFlags how;
    how.access = FileAccess::write;
    how.create = FileCreate::must;
    how.follow_links = false;
    how.mode = 0600;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        tmpname = stem + std::to_string(n) + std::string(kTmpEnd);
        fd = open_descriptor(tmpname, how);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

std::string name_in_folder(const std::string& path) { return std::string(path_file_name(path)); }

// The start of the regular file at `path` (at most max bytes), never through a link, never waiting.
std::string head_of(const std::string& path, std::size_t max) {
    const int fd = open_descriptor(path, kReadNoFollow);
    if (fd < 0) return {};
    std::string head(max, '\0');
    long long got = 0;
    do got = read_descriptor_at(fd, head.data(), max, 0);
    while (got < 0 && errno == EINTR);
    close_descriptor(fd);
    head.resize(got > 0 ? std::size_t(got) : 0);
    return head;
}

// Whether the output `as` may take the name `path`: nothing there (or a link, which is replaced), an
// empty file, or a file whose start is an output of its kind; a file the run's account holds only when
// it holds it as this output. What is no regular file is left to the writer's own refusal.
bool name_is_free_or_own(const std::string& path, const WriteAs& as) {
    if (!as.own) return true;
    const std::optional<FileInfo> st = link_info(path);
    if (!st || st->kind != FileKind::regular) return true;
    if (!account_find(st->id).empty()) return account_write_clash(st->id, as.use, as.flight, false).empty();
    return st->size == 0 || as.own(head_of(path, 512));
}

// Copies what the file at `from` holds into the descriptor `to`. False with errno set.
bool copy_into(int from, int to) {
    char buf[65536];
    std::uint64_t at = 0;
    for (;;) {
        const long long n = read_descriptor_at(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!write_all(to, std::string_view(buf, std::size_t(n)))) return false;
        at += std::uint64_t(n);
    }
}

}  // namespace

int write_file_atomic(const std::string& path_in, std::string_view bytes, std::string& why, LinkPolicy links,
                      const WriteAs& as) {
    why.clear();
    if (path_in.empty()) {
        why = "no file name";
        return ENOENT;
    }
    std::string path = path_in;
    if (links == LinkPolicy::follow && !resolve_links(path)) {
        const int e = errno;
        why = "cannot follow the link: " + err_text(e);
        return e;
    }

    // A link that is to be replaced counts as no file: the new file takes its place.
    const std::optional<FileInfo> st = link_info(path);
    bool exists = st.has_value();
    if (exists && as.keep_existing) {
        why = "the name holds another file";
        return EEXIST;
    }
    if (exists && st->kind == FileKind::link) {
        exists = false;
        errno = ENOENT;
    }
    if (!exists && errno != ENOENT) {
        const int e = errno;
        why = err_text(e);
        return e;
    }
    if (exists) {
        if (st->kind != FileKind::regular) {
            why = st->kind == FileKind::folder ? "it is a folder" : "it is not a regular file";
            return st->kind == FileKind::folder ? EISDIR : EINVAL;
        }
        // A file nobody may write is read-only for us too, even with the power to override it.
        if (!may_write_existing(path, *st)) {
            why = "the file is read-only";
            return EACCES;
        }
        // Never over a file the run reads, nor over another of its outputs.
        const std::string clash = account_write_clash(st->id, as.use, as.flight, false);
        if (!clash.empty()) {
            why = "it is " + clash;
            return EPERM;
        }
    }

    const std::string dir = folder_of(path);
    const std::string name(path_file_name(path));
    const TerminationHeld deferred;  // until the temporary file is renamed or removed
    std::string tmpname;
    const int fd = make_temporary(dir, name, tmpname);
    if (fd < 0) {
        const int e = errno;
        why = "cannot create a temporary file in " + dir + ": " + err_text(e);
        return e;
    }
    auto fail = [&](int e, const std::string& what) {
        close_descriptor(fd);
        remove_file(tmpname);
        why = what + ": " + err_text(e);
        return e;
    };

    // The old file's mode (and owner when we may keep it), or the usual mode of a new file.
    if (!give_file_mode(fd, exists ? &*st : nullptr)) return fail(errno, "cannot set the file's mode");

    if (!write_all(fd, bytes)) return fail(errno, "write failed");
    if (!sync_descriptor(fd)) return fail(errno, "cannot flush the file");
    const std::optional<FileInfo> made = descriptor_info(fd);
    if (!made) return fail(errno, "cannot see the file written");
    if (!close_descriptor_checked(fd)) {
        const int e = errno;
        remove_file(tmpname);
        why = "write failed: " + err_text(e);
        return e;
    }
    // The target once more, just before it is replaced: it may have become an input of the run since.
    const std::optional<FileInfo> now = link_info(path);
    const bool there = now && now->kind == FileKind::regular;
    if (there) {
        const std::string clash = account_write_clash(now->id, as.use, as.flight, false);
        if (!clash.empty()) {
            remove_file(tmpname);
            why = "it is " + clash;
            return EPERM;
        }
    }
    if (as.keep_existing ? !rename_without_replacing(tmpname, path) : !rename_replacing(tmpname, path)) {
        const int e = errno;
        remove_file(tmpname);
        why = "cannot put the file in place: " + err_text(e);
        return e;
    }
    // The file replaced is gone (unless another name holds it); the new one is what was written.
    if (there && now->links <= 1) account_forget(now->id);
    // The file is new: a note of its identity is of a file gone since (its inode used again).
    account_forget(made->id);
    account_note(made->id, path, as.use, as.flight);
    // The rename itself reaches the disk with the folder.
    sync_folder(dir);
    return 0;
}

std::string backup_name(const std::string& path, int n) {
    return path + (n <= 1 ? std::string(".bak") : ".bak_" + std::to_string(n));
}

BackupWrite write_backup(const std::string& path, std::string_view bytes, FileUse use) {
    BackupWrite b;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = backup_name(path, n);
        if (const std::optional<FileInfo> st = link_info(name)) {
            // A backup this run made of the file already holds it as it was before the run first
            // changed it: it is kept, and no other is made.
            if (st->kind == FileKind::regular)
                for (const AccountNote& a : account_find(st->id))
                    if (a.use == use && a.path == name) {
                        b.path = name;
                        return b;
                    }
            continue;
        }
        b.err = write_file_atomic(name, bytes, b.why, LinkPolicy::replace, WriteAs{use, {}, nullptr, true});
        if (b.err == EEXIST) continue;  // taken meanwhile by another writer
        if (b.err == 0) b.path = name;
        return b;
    }
    b.err = EEXIST;
    b.why = backup_name(path, 1) + " to " + backup_name(path, 99) + " are all taken";
    return b;
}

std::string numbered_output_name(const std::string& path, int n) {
    const std::size_t from = path_folder_length(path);
    const std::size_t dot = path.find_last_of('.');
    const std::string num = "_" + std::to_string(n);
    if (dot == std::string::npos || dot <= from) return path + num;
    return path.substr(0, dot) + num + path.substr(dot);
}

std::string output_kept_text(const OutputOpen& o, FileUse use, bool fr) {
    if (o.kept.empty()) return {};
    // Every numbered name holds another file too: the output is written nowhere.
    if (o.path.empty())
        return fr ? file_use_noun(use, true) + " n'est pas écrit : " + o.kept + " et ses noms numérotés (" +
                        numbered_output_name(o.kept, 2) + " à " + numbered_output_name(o.kept, 99) +
                        ") contiennent d'autres fichiers et restent tels quels"
                  : file_use_noun(use, false) + " is not written: " + o.kept + " and its numbered names (" +
                        numbered_output_name(o.kept, 2) + " to " + numbered_output_name(o.kept, 99) +
                        ") hold other files and are kept as they were";
    return fr ? file_use_noun(use, true) + " est écrit sous le nom " + o.path + " : " + o.kept +
                    " contient un autre fichier et reste tel quel"
              : file_use_noun(use, false) + " is written as " + o.path + ": " + o.kept +
                    " holds another file and is kept as it was";
}

namespace {

// Opens the growing output at exactly `path` (see open_output_placed).
int open_output_at(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why,
                   bool lock = false) {
    err = 0;
    why.clear();
    if (path.empty()) {
        err = ENOENT;
        why = "no file name";
        return -1;
    }
    auto fail = [&](int e, std::string text) {
        err = e;
        why = std::move(text);
        return -1;
    };
    // A link in the file's place is replaced, never followed.
    const std::optional<FileInfo> before = link_info(path);
    bool existed = before.has_value();
    const bool link = existed && before->kind == FileKind::link;
    if (link) {
        existed = false;
    } else if (existed && before->kind != FileKind::regular) {
        return fail(before->kind == FileKind::folder ? EISDIR : EINVAL,
                    before->kind == FileKind::folder ? "it is a folder" : "it is not a regular file");
    } else if (!existed && errno != ENOENT) {
        const int e = errno;
        return fail(e, err_text(e));
    }
    if (existed) {
        // A file nobody may write is read-only for us too, even with the power to override it.
        if (!may_write_existing(path, *before)) return fail(EACCES, "the file is read-only");
        const std::string clash = account_write_clash(before->id, as.use, as.flight, false);
        if (!clash.empty()) return fail(EPERM, "it is " + clash);
    }
    // An append to a file of one name only: written where it is.
    if (start == StreamStart::append && existed && before->links <= 1) {
        OpenFlags how;
        how.access = FileAccess::write;
        how.follow_links = false;
        how.append = true;
        how.wait = false;
        const int fd = open_descriptor(path, how);
        if (fd < 0) {
            const int e = errno;
            return fail(e, e == ELOOP ? std::string("the file changed while it was opened") : err_text(e));
        }
        const std::optional<FileInfo> st = descriptor_info(fd);
        if (!st || st->kind != FileKind::regular || st->id != before->id || st->links > 1) {
            close_descriptor(fd);
            return fail(EAGAIN, "the file changed while it was opened");
        }
        set_descriptor_waiting(fd, true);
        account_note(st->id, path, as.use, as.flight);
        return fd;
    }
    // Otherwise a new file, put in the name's place at once: a fresh start, a file that was not there,
    // or an append to a file with other names (which it starts as a copy of).
    const std::string dir = folder_of(path);
    const TerminationHeld deferred;  // until the temporary file is renamed or removed
    std::string tmpname;
    const int fd = make_temporary(dir, name_in_folder(path), tmpname);
    if (fd < 0) {
        const int e = errno;
        return fail(e, "cannot create a temporary file in " + dir + ": " + err_text(e));
    }
    auto undo = [&](int e, const std::string& what) {
        close_descriptor(fd);
        remove_file(tmpname);
        return fail(e, what + err_text(e));
    };
    if (!give_file_mode(fd, existed ? &*before : nullptr)) return undo(errno, "cannot set the file's mode: ");
    // Locked before it takes the name: another run that opens the name finds it locked.
    if (lock && !lock_descriptor(fd)) return undo(errno, "cannot lock the file: ");
    if (start == StreamStart::append && existed) {
        const int from = open_descriptor(path, kReadNoFollow);
        if (from < 0) return undo(errno, "cannot read the file to append to: ");
        const bool copied = copy_into(from, fd);
        const int e = errno;
        close_descriptor(from);
        if (!copied) return undo(e, "cannot copy the file to append to: ");
    }
    const std::optional<FileInfo> made = descriptor_info(fd);
    if (!made) return undo(errno, "cannot see the file made: ");
    // The name once more, just before it is taken: it may have become a file of the run since.
    const std::optional<FileInfo> now = link_info(path);
    const bool there = now && now->kind == FileKind::regular;
    if (there) {
        const std::string clash = account_write_clash(now->id, as.use, as.flight, false);
        if (!clash.empty()) {
            close_descriptor(fd);
            remove_file(tmpname);
            return fail(EPERM, "it is " + clash);
        }
    }
    if (!rename_replacing(tmpname, path)) return undo(errno, "cannot put the file in place: ");
    if (there && now->links <= 1) account_forget(now->id);
    if (start == StreamStart::append) set_descriptor_appending(fd);
    account_note(made->id, path, as.use, as.flight);
    return fd;
}

}  // namespace

OutputOpen open_output_placed(const std::string& path, StreamStart start, const WriteAs& as) {
    OutputOpen o;
    o.path = path;
    if (!path.empty() && !name_is_free_or_own(path, as)) {
        // The file at the name is kept: the first numbered name that is free or the output's own.
        o.kept = path;
        o.path.clear();
        for (int n = 2; n <= 99 && o.path.empty(); ++n) {
            const std::string name = numbered_output_name(path, n);
            if (name_is_free_or_own(name, as)) o.path = name;
        }
        if (o.path.empty()) {
            o.err = EEXIST;
            o.why = "it holds another file, and so do its numbered names";
            return o;
        }
        // Said once: a name this run has written as this output already was told then.
        for (const AccountNote& n : account_find_path(o.path))
            if (n.use == as.use) o.kept.clear();
    }
    o.fd = open_output_at(o.path, start, as, o.err, o.why);
    if (o.fd < 0) o.kept.clear();
    return o;
}

OutputOpen open_locked_output(const std::string& path, const WriteAs& as) {
    OutputOpen o;
    o.path = path;
    o.fd = open_output_at(path, StreamStart::fresh, as, o.err, o.why, true);
    return o;
}

std::string gone_from_its_name(int fd, const std::string& path) {
    const std::optional<FileInfo> mine = fd < 0 ? std::nullopt : descriptor_info(fd);
    return gone_from_its_name(mine ? std::optional<FileId>(mine->id) : std::nullopt, path);
}

std::optional<FileId> identity_at_its_name(int fd, const std::string& path) {
    const std::optional<FileInfo> mine = fd < 0 ? std::nullopt : descriptor_info(fd);
    if (!mine) return std::nullopt;
    const std::optional<FileInfo> named = file_info(path);
    return named && named->id.number == mine->id.number ? named->id : mine->id;
}

std::string gone_from_its_name(const std::optional<FileId>& mine, const std::string& path) {
    if (!mine) return {};
    if (const std::optional<FileInfo> named = file_info(path))
        return named->id == *mine ? std::string() : "another file took its place during the run";
    const int e = errno;
    const std::string dir = folder_of(path);
    if (e == ENOENT && !file_info(dir))
        return "its folder " + dir + " was removed during the run";
    if (e == ENOENT) return "it was removed during the run";
    return "it can no longer be found: " + err_text(e);
}

int open_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why) {
    OutputOpen o = open_output_placed(path, start, as);
    err = o.err;
    why = o.why;
    return o.fd;
}

std::FILE* fopen_output(const std::string& path, StreamStart start, const WriteAs& as, int& err, std::string& why) {
    const int fd = open_output(path, start, as, err, why);
    if (fd < 0) return nullptr;
    std::FILE* f = stream_of_descriptor(fd, start == StreamStart::append ? "ab" : "wb");
    if (!f) {
        err = errno;
        why = err_text(err);
        close_descriptor(fd);
    }
    return f;
}

OutputStream::~OutputStream() { close(); }

int OutputStream::open(const std::string& path, StreamStart start, const WriteAs& as) {
    close();
    failed_ = false;
    OutputOpen o = open_output_placed(path, start, as);
    path_ = o.fd >= 0 ? o.path : path;
    why_ = o.why;
    kept_ = output_kept_text(o, as.use, cmndta001.qfr);
    fd_ = o.fd;
    return fd_ < 0 ? o.err : 0;
}

bool OutputStream::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!write_all(fd_, bytes)) {
        failed_ = true;
        why_ = err_text(errno);
        return false;
    }
    return true;
}

bool OutputStream::line(std::string_view text) {
    std::string l(text);
    l += '\n';
    return write(l);
}

bool OutputStream::close() {
    if (fd_ < 0) return !failed_;
    if (!close_descriptor_checked(fd_) && !failed_) {
        failed_ = true;
        why_ = err_text(errno);
    }
    fd_ = -1;
    return !failed_;
}
