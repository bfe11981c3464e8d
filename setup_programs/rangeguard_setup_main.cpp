#include "setup_programs/setup_run.hpp"

int main(int argc, char** argv) { return setup::settings_setup_main(argc, argv); }
