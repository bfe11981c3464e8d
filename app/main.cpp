#include "app/startup.hpp"

int main(int argc, char** argv) { return rangeguard_main(argc, argv); }
