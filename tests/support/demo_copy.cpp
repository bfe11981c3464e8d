#include "support/demo_copy.hpp"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/platform/platform_helpers.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace rg_test {

namespace {

// The paths of a demo's files, in the order of DemoFiles.
std::vector<fs::path*> paths_of(rg_demo::DemoFiles& f) {
    return {&f.wine_prefix, &f.landscape_dir, &f.settings, &f.cup, &f.airspace, &f.track, &f.igc};
}

// The folder of this program's kept demo: named by the program's file, its size and its time, so that
// a program built anew (the demo's code changed, or the code it calls) writes its own.
fs::path kept_folder() {
    std::string exe;
    if (GetExePath(exe, 4096) <= 0) throw std::runtime_error("demo_copy: the test program's path is unknown");
    const fs::path self(exe);
    const auto stamp = fs::last_write_time(self).time_since_epoch().count();
    return fs::path(RG_BINARY_DIR) / "tests" / "demo_kept" /
           (self.filename().string() + "-" + std::to_string(fs::file_size(self)) + "-" +
            std::to_string(static_cast<unsigned long long>(stamp)));
}

// Makes the kept demo when it is not there yet: written into a folder of its own, with the paths it was
// written at (written_at.txt: the demo's folder, then its files relative to it), then renamed into
// place whole, so that a test running beside sees it complete or not at all. When another test renamed
// its own first, that one is kept.
void make_kept(const fs::path& kept) {
    if (fs::is_directory(kept)) return;
    fs::create_directories(kept.parent_path());
    std::random_device random;
    const fs::path own = kept.parent_path() /
                         (kept.filename().string() + ".part-" + std::to_string(random()) + std::to_string(random()));
    const fs::path demo = fs::absolute(own / "demo").lexically_normal();
    rg_demo::DemoFiles files = rg_demo::write_demo(demo);
    std::string list = demo.string() + "\n";
    for (const fs::path* p : paths_of(files)) list += p->lexically_relative(demo).string() + "\n";
    write_file(own / "written_at.txt", list);
    std::error_code ec;
    fs::rename(own, kept, ec);
    if (ec) {
        fs::remove_all(own);
        if (!fs::is_directory(kept)) throw fs::filesystem_error("demo_copy: cannot keep the demo", own, kept, ec);
        return;
    }
    // The demos kept for earlier builds of this program go (as far as they can: another test may be
    // removing them too).
    const std::string name = kept.filename().string(), sized = name.substr(0, name.rfind('-'));
    const std::string prefix = sized.substr(0, sized.rfind('-') + 1);
    try {
        for (const fs::directory_entry& e : fs::directory_iterator(kept.parent_path())) {
            const std::string other = e.path().filename().string();
            if (other != name && other.rfind(prefix, 0) == 0 && other.find(".part-") == std::string::npos)
                fs::remove_all(e.path(), ec);
        }
    } catch (const fs::filesystem_error&) {}
}

}  // namespace

rg_demo::DemoFiles demo_copy(const fs::path& out_in) {
    const fs::path kept = kept_folder();
    make_kept(kept);
    const std::string list = read_file(kept / "written_at.txt");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(list.substr(at, end - at));
    rg_demo::DemoFiles files;
    const std::vector<fs::path*> paths = paths_of(files);
    if (lines.size() != paths.size() + 1)
        throw std::runtime_error("demo_copy: " + (kept / "written_at.txt").string() + " is not whole");

    fs::create_directories(out_in);
    const fs::path out = fs::absolute(out_in).lexically_normal();
    fs::copy(kept / "demo", out, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (std::size_t k = 0; k < paths.size(); ++k) *paths[k] = out / lines[k + 1];
    // The settings name the demo's files by their full paths: those under `out`.
    std::string settings = read_file(files.settings);
    const std::string was = lines[0], now = out.string();
    for (std::size_t at = 0; (at = settings.find(was, at)) != std::string::npos; at += now.size())
        settings.replace(at, was.size(), now);
    write_file(files.settings, settings);
    return files;
}

}  // namespace rg_test
