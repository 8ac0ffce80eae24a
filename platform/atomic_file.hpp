#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/status.hpp"

namespace tovimo {

// A new file that takes the place of its target whole or not at all. The
// content is written aside and put in place in one step once it is complete,
// so an earlier file of that name is either replaced whole or left exactly as
// it was, and a save that fails or is interrupted leaves the folder as it was.
//
//     AtomicFile file;
//     if (auto s = file.begin(target); !s) return s;
//     ... write the content to file.content_path() ...
//     return file.commit();
//
// Failure messages say what failed and the system's reason, e.g.
// "无法在文件夹中创建临时文件：Permission denied".
//
// A replaced file keeps its mode (and group, where the system lets us), also
// when the earlier file waits at its aside name (see move_aside); a new one
// gets the mode of any new file (0666 less the umask). A read-only file
// (no write permission for its owner, or the read-only attribute) is not
// replaced, as a spreadsheet application would not replace it either.
class AtomicFile {
  public:
    // Where the content is kept until it is complete.
    enum class Way {
        // Linux: an unnamed file in the target's folder (O_TMPFILE), given its
        // name by linkat once complete; nothing shows in the folder before
        // that. Falls back to a hidden temporary file where the file system
        // has no unnamed files.
        kBest,
        // A hidden temporary file beside the target, renamed over it, and
        // removed again when the process is ended by TERM, INT or HUP.
        kTemporaryName,
    };

    explicit AtomicFile(Way way = Way::kBest);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Discards the content unless it was committed.
    ~AtomicFile();

    // Prepares the content file for `target` (UTF-8; on Windows "C:/..." as written).
    Status begin(const std::string& target);
    // A folder where a writer may keep temporary files of its own, `bytes`
    // in all, while it writes the content, named as fopen takes it (see
    // content_path). On Linux the program's own parts folder (parts_folder:
    // in memory when the session's runtime folder is and they fit), never the
    // target's folder while that folder can be had. Valid from a successful
    // begin().
    std::string work_folder(std::size_t bytes) const;
    // Whether the target's disk takes `bytes` more: a failure says why not
    // (a full disk, a quota), for content that came out short.
    Status check_room(std::size_t bytes) const;
    // A name under which the C library's fopen opens the content file for
    // writing (on Windows in the ANSI code page, as libraries that call fopen
    // need it). Valid from a successful begin() to commit().
    const std::string& content_path() const { return content_path_; }
    // Puts the written content in place of the target, on disk.
    Status commit();

    // Whether the content is an unnamed file, i.e. nothing is to be seen in
    // the folder before commit().
    bool unnamed() const { return unnamed_; }

  private:
    void discard();

    // Removes a named temporary file if a signal ends the process meanwhile.
    struct Cleanup;

    Way way_;
    std::string target_;
    std::string content_path_;
    std::string work_folder_;
    std::string temporary_;  // the temporary file's own name, when it has one
    int fd_ = -1;
    bool unnamed_ = false;
    std::unique_ptr<Cleanup> cleanup_;
};

// The old files of a generation (see GenerationFiles), by real path (UTF-8;
// on Windows "C:/..." as written); `shown` is the name as t1 writes it.
//
// Whether the file at `path` may be replaced or removed: nothing there, or a
// regular file that is not read-only and that no other program holds open
// (on Windows, it opens for exclusive access). A link, a folder or any other
// kind of file is not the program's own.
Status check_replaceable_file(const std::string& path, std::string_view shown);
// The hidden name beside `path` where its old file waits meanwhile.
std::string aside_path(const std::string& path);
// Renames the file at `path` to its aside name; `there` says whether one was
// there. With nothing at `path`, an old file that an interrupted generation
// left at the aside name counts as there.
Status move_aside(const std::string& path, std::string_view shown, bool& there);
// Renames the file at the aside name back to `path`.
Status move_back(const std::string& path, std::string_view shown);
// Drops the file at the aside name, if one is there (drop_earlier). A new file
// of the name still takes the old one's mode until forget_aside_modes().
Status remove_aside(const std::string& path, std::string_view shown);
// The generation is over: the modes of its old files are forgotten.
void forget_aside_modes();

// ------------------------------------------------ the swap of a generation's files
//
// A generation writes each new file whole and checked under its staged name
// beside it; only then are the earlier files set aside and the staged ones
// renamed into place, the workbook first. The earlier files are out of sight
// only for those few renames. A swap ended midway is settled by one rule:
// while the workbook's new file still waits at its staged name, nothing has
// happened (earlier files come back, staged ones go); once the workbook
// stands, the swap stands (staged files take their names, earlier ones go).
// TERM, INT and HUP settle it before the program ends; after KILL or a power
// cut the next generation of the name, or the next start, does.

// The hidden name beside `path` where its new file waits for the swap.
std::string staged_path(const std::string& path);
// From now on a commit to one of `paths` (the workbook first) goes to its
// staged name. One generation's files at a time in a process.
void begin_staging(const std::vector<std::string>& paths);
// Renames the staged file of `path` to its name; `placed` says whether one was there.
Status place_staged(const std::string& path, std::string_view shown, bool& placed);
// The swap is over or given up: staged files still there are removed.
void end_staging();
// Settles what an ended generation of `paths` (the workbook first) left;
// `back` gets the indices of the earlier files that came back to their names.
void settle_ended_swap(const std::vector<std::string>& paths, std::vector<std::size_t>& back);
// Where an earlier file goes once something newer stands at its name: the
// one place that decides it (today it is removed).
Status drop_earlier(const std::string& path, std::string_view shown);

// Removes the file at `path` when it is a regular file; anything else there (a
// folder, a symbolic link) is left alone. A failure says the system's reason.
Status remove_regular_file(const std::string& path);

}  // namespace tovimo
