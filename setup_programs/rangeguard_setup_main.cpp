/*
 * Sets the console to UTF-8 before settings_setup_main runs and supplies the exit code.
 */
#include "foundation/platform/code_page.hpp"
#include "setup_programs/setup_run.hpp"

int main(int argc, char** argv) {
    console_output_utf8();
    return setup::settings_setup_main(argc, argv);
}
