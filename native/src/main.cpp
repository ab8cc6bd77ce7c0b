#include "lib/run.hpp"

int main(int argc, char** argv) { lib::app_main(argc, argv); }
