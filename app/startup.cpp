#include "app/startup.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>

#include "app/run_selection.hpp"
#include "airspace/airspace.hpp"

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/condor_inst.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "settings/write_local.hpp"
#include "shared/shared_state.hpp"

namespace {

std::string version_text(int32_t v) {
    std::string t;
    int32_t lt = 0;
    numver_to_char(v, t, lt);
    return left_adjust(t);
}

// Why the settings file named with -I cannot be read ("" when it can). A file that does not exist is
// a mistake in the command line (a misspelt name): nothing is made from the template in its place.
std::string named_settings_problem(const std::string& file) {
    const bool fr = cmndta001.qfr;
    std::string why;
    const int st = regular_file_status(file, why);
    if (st == ENOENT) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(file).parent_path();
        if (folder.empty()) folder = ".";
        if (std::filesystem::is_directory(folder, ec)) return fr ? "il n'existe pas" : "it does not exist";
        return fr ? "son dossier n'existe pas" : "its folder does not exist";
    }
    if (st != 0) return file_error_reason(st);
    const std::optional<FileInfo> info = file_info(file);
    if (info && info->size > settings_file_max_bytes) return file_error_reason(EFBIG);
    int err = 0;
    const int fd = open_input(file, FileUse::settings, err, why);
    if (fd < 0) return file_error_reason(err);
    close_descriptor(fd);
    return {};
}

// The settings file named with -I cannot be used: said with the file and the reason; the program
// ends before anything is checked.
void settings_unusable(const std::string& file, const std::string& why) {
    const std::string name = slash_safe(file);
    error_message_rgd(s_error, cmndta001.qfr ? "Le fichier de réglages " + name + " est inutilisable : " + slash_safe(why) +
                                                   "/Rien n'est contrôlé : le programme s'arrête"
                                             : "The settings file " + name + " cannot be used: " + slash_safe(why) +
                                                   "/Nothing is checked: the program ends");
}

}  // namespace

std::string settings_rewritten_text(const std::string& file, bool existed, const std::string& version) {
    const std::string name = slash_safe(file);
    if (!existed)
        return cmndta001.qfr ? "Le fichier de réglages " + name + "/n'existait pas : il a été créé à partir du modèle" +
                                   "/(version du programme " + version + ")"
                             : "The settings file " + name + "/did not exist: it has been created from the template" +
                                   "/(software version " + version + ")";
    const std::string old = version_text(rguard00.nvers_f);
    return cmndta001.qfr ? "La version du fichier " + name + " (" + old + ")" +
                               "/est plus ancienne que la version du programme(" + version + ")" +
                               "/Le fichier a été mis à jour"
                         : "The " + name + " file version (" + old + ")" + "/is older than the software version (" +
                               version + ")" + "/The file has been updated";
}

std::string settings_rewritten_note(const std::string& file, const std::string& backup, const std::string& version) {
    // The backup by the name the user gave the file: ".bak", or ".bak_2" ... when that was taken.
    const std::size_t b = backup.rfind(".bak");
    const std::string kept = file + (b == std::string::npos ? std::string(".bak") : backup.substr(b));
    const std::string old = rguard00.nvers_f == 0 ? std::string() : version_text(rguard00.nvers_f);
    return cmndta001.qfr
        ? "réécrit à partir du modèle de la version " + version + (old.empty() ? " (il ne disait pas sa version)" : " (il était de la version " + old + ")") +
              " : ses commentaires et les clés que le programme ne connaît pas n'y sont plus, l'ancien fichier est gardé sous " +
              kept
        : "rewritten from the template of version " + version + (old.empty() ? " (it gave no version)" : " (it was of version " + old + ")") +
              ": its comments and the keys the program does not know are gone from it, the earlier file is kept as " + kept;
}

void set_startup_values() {
    rguard02.qbatch = false;
    rguard02.qgenmap = false;
    rguard02.qgentrn = false;
    rguard02.qdelasc = false;
    rguard00.nvers = 0;
    rguard00.qign_cndr = false;
    rguard00.qcalcdeg = true;
    rguard00.qlocal = true;
    rguard00.icnv = 1;
    rguard00.qigc = false;
    rguard00.qigc_condor = false;
    rguard00.qdem = false;
    rguard00.qasc = false;
    rguard00.qgot_srtm = false;
    rguard00.qcheck_cup = false;
    rguard00.gotfile = 0.0f;
    rguard00.qfc_chg = false;
    rguard00.q_nolz = false;
    rguard00.qrefining = false;
    rguard00.qvalwnd = false;
    rguard00.defmap = 0;
    rguard00.mxeng = 0;
    rguard00.start_armed = false;
    rguard01.aptfile.clear();
    cmndta001.qfr = IsLanguageFrench() != 0;
    cmndta001.qline = false;
    cmndta001.qdebug0 = false;
    cmndta001.nbwarn = 0;
    cmndta001.nberr = 0;
    verdbg00.qdbg_l = false;
    verdbg00.qdbg_l_0 = false;
    verdbg00.qdbg_l_1 = false;
    verdbg00.qtrace_log = false;
    loca00.fmax0 = 40.0f;
    loca00.fmax = 0.0f;
    loca00.vfmax = 25.0f;
    loca00.dzmax_cup = 50.0f;
    loca02.nsch_int = -2;
    for (int i = 1; i <= maxlnd; ++i) lz0000.apt(i).sel = true;
    as0002.as_hor_near = 0.0f;
    as0002.as_ver_near = 0.0f;
    as0003.qexpas = false;
    as0003.qcnvalt = false;
    as0003.qdeldup = false;
    as0003.qlistas = false;
    as0003.qcropas = false;
    as0003.qdupdone = false;
    as000c.asp_d_file.clear();
    relsh001.annee = 2024;
    relsh001.mois = 6;
    relsh001.jour = 21;
    relsh001.heure = 12.0f;
    relsh001.cur_lat = 45.0f;
    rd_fpl_4.pressure = 101325.0f;
    for (int i = 0; i <= cmaxdisabledairspaceblockscount; ++i) rd_fpl_5.qas_disa(i) = false;
    rd_fpl_6.qpda() = false;
    rd_ftr_2.qdbg = false;
    rd_ftr_2.qhdr = false;
    inst00.condor_version = 0;
    inst00.qc1 = false;
    inst00.qc2 = false;
    inst00.qc3 = false;
    inst00.instpath2.clear();
    inst00.instpath3.clear();
    inst00.pilpath2.clear();
    inst00.pilpath3.clear();
    inst00.cndrpilpath.clear();
    init_local_settings();
}

bool settings_file_outdated(int nvers_f, int nvers) { return nvers_f == 0 || nvers_f / 100 < nvers / 100; }

bool rangeguard_startup(int argc, const char* const* argv, CommandLine& cl, std::string& ini_file,
                        SettingsInUse& in_use) {
    // 1. The program folder.
    rguard02.qbatch = false;
    get_inst_path(cmndta000.app_path);
    // The trace of steps 1 and 2 is written once the command line has told where the trace goes
    // (a batch run's goes to its log).
    const std::string folder_line = "Program folder: " + cmndta000.app_path;
    // Anything logged before the run's log is started goes where the logs of this copy go.
    set_log_file_name(state_file("Logfile.txt"));

    // 2. and 3. Start-up values, language, program name.
    set_startup_values();
    const std::string relief_line = "Relief shading " + std::to_string(relsh001.relsh_smin) + " " +
                                    std::to_string(relsh001.relsh_smax) + " " + std::to_string(relsh001.relsh_cntr) +
                                    " " + std::to_string(relsh001.relsh_swnd);
    cmndta000.app_name = "Rangeguard";
    loca_c.msg_tit = "Rangeguard";

    // 4. and 5. Metric units, the version.
    init_units();
    vers_num(rguard00.nvers);
    const std::string version = version_text(rguard00.nvers);

    // 7. The command line, read before the log is started: a mistyped option ends the program with
    // the usage and leaves the previous run's log as it was.
    cl = read_command_line(argc, argv);
    if (cl.end_program) return false;
    // A batch run's standard output is for its progress lines; its trace goes to its log.
    verdbg00.qtrace_log = rguard02.qbatch;

    // 6. The log, started afresh in the current folder (an installed program: in its state folder).
    log_message_f("CREATE " + state_file("Rangeguard.log"));
    log_message_f("Rangeguard - Version " + version);
    console_line("Rangeguard - Version " + version);
    console_free(folder_line);
    console_free(relief_line);

    // 8. The console (nothing to hide on this platform; the steps are logged).
    const std::string arg0 = argc > 0 && argv[0] ? argv[0] : "";
    if (!rguard02.qgentrn && !rguard02.qbatch && arg0.find_first_of(":\\/") != std::string::npos) HideConsole();

    // 9.
    if (verdbg00.qdbg_l_0)
        console_free("debug " + std::to_string(verdbg00.qdbg_l_0) + " " + std::to_string(verdbg00.qdbg_l_1) + " " +
                     cmndta000.app_path);
    console_free("Arguments: " + std::to_string(argc - 1) + " files: " + std::to_string(cl.files.size()));

    // 10. The settings file: a bare name is taken in the settings folder (settings_paths.hpp). A file
    // named with -I that cannot be read, or that holds no setting, ends the program: the run would
    // otherwise go on with settings the user did not ask for.
    ini_file = settings_file_path(cl.ini_file);
    console_free("Inifile : " + ini_file);
    const bool named = cl.ini_given;
    if (named) {
        const std::string why = named_settings_problem(ini_file);
        if (!why.empty()) {
            settings_unusable(ini_file, why);
            cl.exit_status = kUsageStatus;
            return false;
        }
    }
    const SettingsRead read_info = read_settings(ini_file, web_file_checks());
    in_use.take(read_info);
    in_use.tell(read_info);
    console_free("Show unreachable " + std::to_string(trn002.qshow_unreach));
    if (named && read_info.exists && (read_info.error != 0 || read_info.nkeys == 0)) {
        settings_unusable(ini_file, read_info.error != 0 ? file_error_reason(read_info.error)
                                    : cmndta001.qfr ? "aucun réglage reconnu : ce n'est pas un fichier de réglages"
                                                    : "no setting recognised in it: it is no settings file");
        cl.exit_status = kUsageStatus;
        return false;
    }

    // 11. A settings file older than the program is rewritten from the template. A file that could
    // not be read, or in which no setting was recognised (not a settings file, or one in an encoding
    // this program cannot read), is left as it is: the program runs on the start-up values.
    const bool keep_file = read_info.exists && (read_info.error != 0 || read_info.nkeys == 0);
    if (keep_file && read_info.error == 0) {
        std::string msg = cmndta001.qfr
            ? "Aucun réglage reconnu dans le fichier :/" + slash_safe(ini_file) +
                  "/Le fichier n'est pas modifié, les valeurs par défaut sont utilisées"
            : "No setting recognised in the file:/" + slash_safe(ini_file) +
                  "/The file is left as it is; the default values are used";
        int32_t st = s_warning;
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    }
    if (!keep_file && settings_file_outdated(rguard00.nvers_f, rguard00.nvers)) {
        const SettingsWritten written = write_local_settings(ini_file);
        if (!written.failed) {
            int32_t st = s_info;
            std::string msg = settings_rewritten_text(ini_file, read_info.exists, version);
            error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
            // A file of the user's rewritten: said on standard error, and kept for the batch's trailer.
            if (read_info.exists) {
                const Shortfall told{ini_file, settings_rewritten_note(ini_file, written.backup, version)};
                std::fprintf(stderr, "Rangeguard: warning: %s: %s\n", to_terminal_text(told.file).c_str(),
                             to_terminal_text(told.what).c_str());
                std::fflush(stderr);
                in_use.rewritten.push_back(told);
            }
        }
    }

    // The options typed for this run outrank the values the settings file carries; set after the
    // rewrite above, so that they do not go into the file.
    apply_command_line_settings(cl.given);

    // 12. The files of a terrain-generation or map-image run. A terrain generation whose elevation
    // grid was not chosen ends here: there is nothing to convert.
    if (!prepare_generation_files()) {
        log_message_f(cmndta001.qfr ? "Aucune grille d'altitude choisie : pas de terrain à fabriquer"
                                    : "No elevation grid chosen: no terrain is made");
        cl.exit_status = 0;
        return false;
    }

    // 13. The simulator's installation.
    if (check_condor_install(" ") != 0) {
        if (inst00.condor_version == 2) rguard01.lnd_path = linux_path(join_path(inst00.instpath2, "Landscapes"));
        else if (inst00.condor_version == 3) rguard01.lnd_path = linux_path(join_path(inst00.instpath3, "Landscapes"));
    } else {
        log_message_f("No Condor installation detected");
    }
    return true;
}

void open_standard_descriptors() { open_closed_standard_streams(); }

int rangeguard_main(int argc, const char* const* argv) {
    // Started with a standard descriptor closed, the first file opened would take it, and the
    // console's lines would go into the log or the report.
    open_standard_descriptors();
    // A write past a file-size limit fails with EFBIG, and a write to a closed pipe (the console piped
    // into a program that stopped reading) with EPIPE, instead of ending the run: the report keeps
    // its whole lines and says what was not written, and the flights are checked all the same.
    ignore_write_failure_signals();
    // A run ended from outside (SIGTERM, SIGINT, SIGHUP) ends on this thread, never in the middle of
    // writing a file: no temporary file stays beside the flights.
    install_termination_handlers();
    int status = 0;
    if (answered_before_start(argc, argv, status)) return status;
    CommandLine cl;
    std::string ini_file;
    SettingsInUse in_use;  // the settings in use, for the whole run
    if (!rangeguard_startup(argc, argv, cl, ini_file, in_use)) return cl.exit_status;
    return rangeguard_run(cl, in_use);
}
